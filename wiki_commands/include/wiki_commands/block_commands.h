// The block commands: read one block; insert, update, delete and move a
// block and set one of its property lines; record review decisions and
// list the review queue and a block's history; anchor a page's blocks,
// list duplicated anchors and repair one. Each file's table of entries is
// joined into the command table.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> block_command_entries();
std::vector<CommandEntry> review_command_entries();
std::vector<CommandEntry> anchor_command_entries();

}  // namespace wiki
