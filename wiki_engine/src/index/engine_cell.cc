// The process-wide engine handle.
#include <atomic>
#include <mutex>

#include "wiki_engine/index/engine.h"

namespace wiki {

Result<const WikiIndex*, std::string> wiki_index() {
  static std::atomic<const WikiIndex*> opened{nullptr};
  static std::mutex open_mu;
  if (const WikiIndex* index = opened.load(std::memory_order_acquire)) return index;
  // Callers that arrive during an open wait here; after a failure the next
  // one in runs the whole open again.
  std::lock_guard lock(open_mu);
  if (const WikiIndex* index = opened.load(std::memory_order_acquire)) return index;
  auto index = open_wiki_index();
  if (!index.ok()) return failure("failed to open wiki index: " + index.error().debug());
  // Never closed: the handle lives until the process ends.
  const WikiIndex* handle = std::move(index).value().release();
  opened.store(handle, std::memory_order_release);
  return handle;
}

}  // namespace wiki
