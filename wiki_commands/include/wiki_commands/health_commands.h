// The health commands, all read-only: wiki_health (the whole report), its
// findings one by one (wiki_dead_refs, wiki_orphans, wiki_ambiguous_links,
// wiki_unanchored_pages; wiki_duplicate_anchors sits with the anchor
// commands) and wiki_stats (the index's counts).
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> health_command_entries();

}  // namespace wiki
