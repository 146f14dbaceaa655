// wiki_ask: a question answered from the wiki with the sources it used.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> ask_command_entries();

}  // namespace wiki
