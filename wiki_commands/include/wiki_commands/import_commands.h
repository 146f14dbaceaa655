// The import command: one outside document or folder into the wiki's raw
// area, answered with the import's result.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> import_command_entries();

}  // namespace wiki
