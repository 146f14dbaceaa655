#include "desktop/startup_sync.h"

#include "wiki_engine/index/engine.h"

namespace wiki {

Result<void, std::string> run_startup_sync() {
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, wiki_index());
  (void)index;
  // TODO(index): call the engine's startup_sync (index/rescan.h) here once
  // it exists; until then the sync only opens the engine.
  return {};
}

}  // namespace wiki
