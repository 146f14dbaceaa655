/*
 * Gives each page file one mutex within the process, created on first use and dropped with its
 * last user. lock_page counts itself into the entry under the registry mutex, then waits for the
 * page outside it, so waiting for one page does not block the others. release goes the other way:
 * page first, then registry.
 */
#include "wiki_engine/edit/page_locks.h"

#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace wiki {

struct PageLockEntry {
  std::string key;
  std::mutex page;
  size_t users = 0;  // holders and waiters; guarded by the registry mutex
};

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<PageLockEntry>> entries;
};

// Never destroyed, so a lock released while the process exits is safe.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

// Works on the text alone: "a/./p.md" and "a/x/../p.md" share a key, a symbolic link and its
// target do not.
std::string lock_key(const std::filesystem::path& page_file) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(page_file, ec);
  if (ec) absolute = page_file;
  return absolute.lexically_normal().string();
}

}  // namespace

PageLock lock_page(const std::filesystem::path& page_file) {
  Registry& reg = registry();
  std::string key = lock_key(page_file);
  PageLockEntry* entry;
  {
    std::lock_guard<std::mutex> guard(reg.mutex);
    std::unique_ptr<PageLockEntry>& slot = reg.entries[key];
    if (!slot) {
      slot = std::make_unique<PageLockEntry>();
      // The map holds its own copy of the key, so this one can be moved.
      slot->key = std::move(key);
    }
    entry = slot.get();
    ++entry->users;
  }
  // The user count keeps the entry alive while we wait outside the registry.
  entry->page.lock();
  return PageLock(entry);
}

size_t active_page_lock_count() {
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  return reg.entries.size();
}

PageLock::PageLock(PageLock&& other) noexcept : entry_(std::exchange(other.entry_, nullptr)) {}

PageLock& PageLock::operator=(PageLock&& other) noexcept {
  if (this != &other) {
    // The page held so far is unlocked before the other is taken over.
    release();
    entry_ = std::exchange(other.entry_, nullptr);
  }
  return *this;
}

PageLock::~PageLock() { release(); }

void PageLock::release() {
  if (entry_ == nullptr) return;
  PageLockEntry* entry = std::exchange(entry_, nullptr);
  entry->page.unlock();
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  // With a waiter left, users drops from 2 to 1 and the entry stays.
  if (--entry->users == 0) reg.entries.erase(reg.entries.find(entry->key));
}

}  // namespace wiki
