/*
 * Joins directly named handlers and the entries of three command groups into one table, built on
 * the first call and shared by later ones.
 */
#include "wiki_commands/command_table.h"

#include <vector>

#include "wiki_commands/block_commands.h"
#include "wiki_commands/page_commands.h"
#include "wiki_commands/root_command.h"

namespace wiki {

std::span<const CommandEntry> wiki_command_table() {
  // The static vector keeps the returned span valid after the call, and the language guarantees
  // that concurrent first calls build it once.
  static const std::vector<CommandEntry> kTable = [] {
    std::vector<CommandEntry> table = {
        {"wiki_root", CommandRun::kTask, wiki_root_command},
        {"wiki_list_pages", CommandRun::kTask, wiki_list_pages_command},
        {"wiki_get_page", CommandRun::kTask, wiki_get_page_command},
        {"wiki_read", CommandRun::kTask, wiki_read_command},
        {"wiki_write", CommandRun::kTask, wiki_write_command},
        {"wiki_replace_page", CommandRun::kTask, wiki_write_command},
    };
    for (auto entries : {block_command_entries, review_command_entries, anchor_command_entries}) {
      // Each group returns its own temporary vector, which lives for the whole loop, so its
      // entries can be moved out.
      for (CommandEntry& entry : entries()) table.push_back(std::move(entry));
    }
    return table;
  }();
  return kTable;
}

}  // namespace wiki
