// The wiki commands of the command channel. A command file adds its entry
// (name, where it runs, handler) to the table in command_table.cc.
#pragma once

#include <span>

#include "wiki_commands/command.h"

namespace wiki {

std::span<const CommandEntry> wiki_command_table();

}  // namespace wiki
