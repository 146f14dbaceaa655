// The block commands: read one block; insert, update, delete and move a
// block and set one of its property lines.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> block_command_entries();

}  // namespace wiki
