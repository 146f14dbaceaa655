/*
 * Opens the index under a wiki root and keeps one cell for the whole process. Both ways of opening
 * make the folders first, set a bad database file aside, open a handle and then run the recovery
 * on it. A first open recovers only if damage was found, while a reopen does so each time.
 */
#include "wiki_engine/indexer/open_index.h"

#include <optional>
#include <utility>

#include "indexer/index_recovery.h"

namespace wiki {

// The static is initialised once, even with several threads calling, and the cell is never
// deleted, so it stays usable until the process ends.
Result<const WikiIndex*, std::string> wiki_index() {
  static WikiIndexCell* const process_cell =
      new WikiIndexCell([] { return open_wiki_index(); }, reopen_wiki_index);
  return process_cell->get();
}

WikiResult<std::unique_ptr<WikiIndex>> open_wiki_index() {
  WIKI_ASSIGN_OR_RETURN(std::filesystem::path root, resolve_wiki_root());
  return open_wiki_index_at(root);
}

WikiResult<std::unique_ptr<WikiIndex>> open_wiki_index_at(const std::filesystem::path& root,
                                                          const PoolSettings& settings) {
  WIKI_TRY(make_index_folders(root));
  // A file that is no database would keep every connection from opening;
  // it is recognised here at once and mended once the handle is open.
  const std::optional<DamagedIndex> damaged = set_aside_damaged_index(index_db_path(root));
  WIKI_ASSIGN_OR_RETURN(std::unique_ptr<WikiIndex> index, open_index_handle(root, settings));
  if (damaged) recover_index(*index, *damaged);
  return index;
}

WikiResult<std::unique_ptr<WikiIndex>> reopen_wiki_index(const WikiIndex& stale,
                                                         const std::string& reason) {
  WIKI_TRY(make_index_folders(stale.root()));
  const DamagedIndex damaged = set_aside_replaced_index(stale, reason);
  WIKI_ASSIGN_OR_RETURN(std::unique_ptr<WikiIndex> index, open_index_handle(stale.root(), {}));
  recover_index(*index, damaged);
  return index;
}

}  // namespace wiki
