#include "desktop/runtime/startup_sync.h"

#include "wiki_engine/records/reindex_report.h"

namespace wiki {

Result<void, std::string> run_startup_sync_with(const CommandContext& context) {
  Result<const WikiIndex*, std::string> index = context.index();
  if (!index.ok()) return failure(WikiError::other(index.error()).display());
  WikiResult<ReindexReport> synced = (*index)->sync_index();
  if (!synced.ok()) return failure(synced.error().display());
  return {};
}

Result<void, std::string> run_startup_sync() {
  return run_startup_sync_with(process_command_context());
}

}  // namespace wiki
