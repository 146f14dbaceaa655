// The application's command table: the wiki commands and the desktop
// commands. A desktop command file adds its entry in application_commands.cc.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> application_command_table();

}  // namespace wiki
