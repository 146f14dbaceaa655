// wiki_maintenance_start: one maintenance run planned from the health
// report and the language model, applied when the caller asks.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> maintenance_command_entries();

}  // namespace wiki
