/*
 * Runs the engine's startup sync, dropping its report and turning an error into display text.
 */
#include "desktop/startup_sync.h"

#include "wiki_engine/index/rescan.h"

namespace wiki {

Result<void, std::string> run_startup_sync() {
  WikiResult<ReindexReport> synced = startup_sync();
  if (!synced.ok()) return failure(synced.error().display());
  return {};
}

}  // namespace wiki
