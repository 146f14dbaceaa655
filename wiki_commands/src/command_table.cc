#include "wiki_commands/command_table.h"

#include <vector>

#include "wiki_commands/root_command.h"

namespace wiki {

std::span<const CommandEntry> wiki_command_table() {
  static const std::vector<CommandEntry> kTable = {
      {"wiki_root", CommandRun::kTask, wiki_root_command},
  };
  return kTable;
}

}  // namespace wiki
