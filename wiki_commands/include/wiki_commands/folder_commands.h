// The folder commands: wiki_list (one folder's entries, folders first) and
// wiki_new_daily (today's daily page, made from a template when missing).
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> folder_command_entries();

}  // namespace wiki
