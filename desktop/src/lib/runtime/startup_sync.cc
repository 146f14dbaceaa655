#include "desktop/runtime/startup_sync.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/records/reindex_report.h"

namespace wiki {
namespace {

using namespace std::chrono_literals;

// For the tests of the faces: with DIDURAZIV_SYNC_HOLD_UNTIL=PATH the sync
// starts only once PATH exists, so a test sees a face while it runs. It
// removes PATH as it starts, so a test also knows when it has begun.
void hold_for_tests() {
  const char* path = std::getenv("DIDURAZIV_SYNC_HOLD_UNTIL");
  if (path == nullptr) return;
  std::error_code ignored;
  while (!std::filesystem::exists(path, ignored)) std::this_thread::sleep_for(10ms);
  std::filesystem::remove(path, ignored);
}

}  // namespace

Result<void, std::string> run_startup_sync_with(const CommandContext& context) {
  Result<const WikiIndex*, std::string> index = context.index();
  if (!index.ok()) return failure(WikiError::other(index.error()).display());
  WikiResult<ReindexReport> synced = sync_index(**index);
  if (!synced.ok()) return failure(synced.error().display());
  return {};
}

Result<void, std::string> run_startup_sync() {
  hold_for_tests();
  return run_startup_sync_with(process_command_context());
}

}  // namespace wiki
