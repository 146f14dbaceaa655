// Serialises the edits of one page: an edit holds its page's lock from the
// read of the file (and the hash check) to the re-index, so two edits of a
// page cannot both build on the same old text. Edits of different pages do
// not wait for each other.
//
// The locks are not re-entrant. Hold one page lock at a time; an operation
// that must hold several takes them in the byte order of their paths.
#pragma once

#include <cstddef>
#include <filesystem>

namespace wiki {

struct PageLockEntry;

// Holds one page's lock until destroyed; movable, not copyable.
class PageLock {
 public:
  PageLock(PageLock&& other) noexcept;
  PageLock& operator=(PageLock&& other) noexcept;
  PageLock(const PageLock&) = delete;
  PageLock& operator=(const PageLock&) = delete;
  ~PageLock();

 private:
  friend PageLock lock_page(const std::filesystem::path& page_file);
  explicit PageLock(PageLockEntry* entry) : entry_(entry) {}
  void release();

  PageLockEntry* entry_;  // null once released or moved from
};

// Blocks until no one else holds the lock of `page_file`, then takes it.
// Paths are compared absolute and lexically normalised, so "a/./b.md" and
// "a/b.md" are one page.
PageLock lock_page(const std::filesystem::path& page_file);

// How many pages are locked or waited for right now. Entries go away when
// their last holder or waiter leaves, so this is 0 when the wiki is idle.
size_t active_page_lock_count();

}  // namespace wiki
