#include "wiki_engine/handle/sync_index.h"

#include "import/work_dir.h"
#include "wiki_engine/indexer/rescan.h"

namespace wiki {

WikiResult<ReindexReport> sync_index(const WikiIndex& index) {
  remove_abandoned_import_work(index.root());
  return rescan_wiki(index, false);
}

}  // namespace wiki
