// The review commands: record review decisions, list the review queue
// and a block's history.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> review_command_entries();

}  // namespace wiki
