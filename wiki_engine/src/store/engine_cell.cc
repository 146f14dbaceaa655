// Engine handles opened on first use.
#include <utility>

#include "wiki_engine/store/engine.h"

namespace wiki {

Result<const WikiIndex*, std::string> WikiIndexCell::get() {
  if (const WikiIndex* index = opened_.load(std::memory_order_acquire)) return index;
  // Callers that arrive during an open wait here; after a failure the next
  // one in runs the whole open again.
  std::lock_guard lock(open_mu_);
  if (const WikiIndex* index = opened_.load(std::memory_order_acquire)) return index;
  auto index = open_();
  if (!index.ok()) return failure("failed to open wiki index: " + index.error().debug());
  owned_ = std::move(index).value();
  opened_.store(owned_.get(), std::memory_order_release);
  return owned_.get();
}

}  // namespace wiki
