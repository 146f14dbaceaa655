// The page lock of a wiki that several processes may write at once (the
// window, `serve`, scripts using `call`): the process's own lock of the page
// (lock_page) and then an advisory lock on the page's lock file under
// ".index/locks/". Held from the read of the file to the re-index, so the
// index never takes in another writer's version of a page.
#pragma once

#include <filesystem>
#include <string_view>

#include "wiki_engine/edit/page_locks.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

class PageFileLock {
 public:
  PageFileLock(PageFileLock&& other) noexcept;
  PageFileLock& operator=(PageFileLock&&) = delete;
  PageFileLock(const PageFileLock&) = delete;
  PageFileLock& operator=(const PageFileLock&) = delete;
  ~PageFileLock();

 private:
  friend WikiResult<PageFileLock> lock_page_file(const std::filesystem::path& root,
                                                 std::string_view page_id);
  PageFileLock(PageLock in_process, int fd) : in_process_(std::move(in_process)), fd_(fd) {}

  PageLock in_process_;
  int fd_;  // the locked lock file; -1 once moved from
};

// Blocks until no thread of this or another process holds the page's lock.
// `page_id` passed the page-path rule; its spellings ("a/./b.md", "a\b.md")
// share one lock. Fails when the lock file cannot be made or locked.
WikiResult<PageFileLock> lock_page_file(const std::filesystem::path& root,
                                        std::string_view page_id);

// The folder of the lock files below `root`.
std::filesystem::path page_lock_folder(const std::filesystem::path& root);

}  // namespace wiki
