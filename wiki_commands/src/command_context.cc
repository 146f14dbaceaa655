/*
 * Builds a command context from two callables, one giving the index and one giving the root.
 */
#include "wiki_commands/command_context.h"
#include "wiki_engine/indexer/open_index.h"

#include <memory>

namespace wiki {

CommandContext process_command_context() { return CommandContext(wiki_index, resolve_wiki_root); }

CommandContext named_root_command_context(std::string named_root) {
  auto root = [named_root = std::move(named_root)] { return resolve_wiki_root_text(named_root); };
  // The context's callable shares ownership of the cell, so copies of that callable use the same
  // cell and it lives as long as the last of them.
  auto cell = std::make_shared<WikiIndexCell>(
      [root]() -> WikiResult<std::unique_ptr<WikiIndex>> {
        WIKI_ASSIGN_OR_RETURN(std::filesystem::path resolved, root());
        return open_wiki_index_at(resolved);
      },
      reopen_wiki_index);
  return CommandContext([cell] { return cell->get(); }, root);
}

// Both callables hold a reference, so the index must outlive the context and its copies.
CommandContext index_command_context(const WikiIndex& index) {
  return CommandContext([&index]() -> Result<const WikiIndex*, std::string> { return &index; },
                        [&index]() -> WikiResult<std::filesystem::path> { return index.root(); });
}

}  // namespace wiki
