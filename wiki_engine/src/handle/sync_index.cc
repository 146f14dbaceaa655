/*
 * Removes abandoned import work under the wiki root, then rescans with the given check.
 */
#include "wiki_engine/handle/sync_index.h"

#include "import/work_dir.h"

namespace wiki {

WikiResult<ReindexReport> sync_index(const WikiIndex& index, FileCheck check) {
  remove_abandoned_import_work(index.root());
  return rescan_wiki(index, false, check);
}

}  // namespace wiki
