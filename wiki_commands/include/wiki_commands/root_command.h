// wiki_root: the wiki root the context names now, as a JSON string. The
// product's context reads TAVO_WIKI_ROOT on every call; the command never
// opens the engine.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> root_command_entries();

}  // namespace wiki
