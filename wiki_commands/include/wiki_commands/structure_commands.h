// The structure reads: wiki_outline (one page's block tree), wiki_backlinks
// (the references that point at a target), wiki_graph (the reference graph
// of the wiki or of a folder) and wiki_neighbors (the graph around one id).
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> structure_command_entries();

}  // namespace wiki
