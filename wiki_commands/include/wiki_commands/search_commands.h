// The search commands: wiki_search (blocks by a full-text phrase or by
// filters; wiki_query is the same command under a second name),
// wiki_search_unified (pages and blocks for the search box) and
// wiki_query_properties (blocks that carry given properties).
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> search_command_entries();

}  // namespace wiki
