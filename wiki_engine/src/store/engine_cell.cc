// Engine handles opened on first use.
#include <utility>

#include "wiki_engine/store/engine.h"

namespace wiki {

bool WikiIndexCell::current(const WikiIndex* index) const {
  return index != nullptr && (!reopen_ || !index->replaced_file());
}

Result<const WikiIndex*, std::string> WikiIndexCell::get() {
  if (const WikiIndex* index = opened_.load(std::memory_order_acquire); current(index)) {
    return index;
  }
  // Callers that arrive during an open or a reopen wait here; after a
  // failure the next one in runs it again.
  std::lock_guard lock(open_mu_);
  const WikiIndex* opened = opened_.load(std::memory_order_acquire);
  if (current(opened)) return opened;
  WikiResult<std::unique_ptr<WikiIndex>> index = failure(WikiError::other("not opened"));
  if (opened == nullptr) {
    index = open_();
  } else {
    const std::optional<std::string> why = opened->replaced_file();
    index = reopen_(*opened, why.value_or("replaced"));
  }
  if (!index.ok()) return failure("failed to open wiki index: " + index.error().debug());
  if (owned_) stale_.push_back(std::move(owned_));
  owned_ = std::move(index).value();
  opened_.store(owned_.get(), std::memory_order_release);
  return owned_.get();
}

}  // namespace wiki
