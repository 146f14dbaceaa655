#include "desktop/application_commands.h"

#include "wiki_commands/command_table.h"

namespace wiki {

std::vector<CommandEntry> application_command_table() {
  std::span<const CommandEntry> wiki = wiki_command_table();
  std::vector<CommandEntry> table(wiki.begin(), wiki.end());
  return table;
}

}  // namespace wiki
