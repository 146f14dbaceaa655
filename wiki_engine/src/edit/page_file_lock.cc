#include "wiki_engine/edit/page_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/hash.h"
#include "wiki_engine/util/paths.h"

namespace wiki {

// One lock file per page rather than one writer lock per wiki: writes of
// different pages go on side by side across processes as they do inside
// one, and a slow write (a large page, a slow disk's fsync) holds up only
// the writers of its own page. The files stay: removing one while another
// process waits on it would let a third lock a new file and enter beside
// the holder.
std::filesystem::path page_lock_folder(const std::filesystem::path& root) {
  return root / ".index" / "locks";
}

WikiResult<PageFileLock> lock_page_file(const std::filesystem::path& root,
                                        std::string_view page_id) {
  const std::filesystem::path page_file = wiki_file_path(root, page_id);
  PageLock in_process = lock_page(page_file);

  const std::filesystem::path folder = page_lock_folder(root);
  WIKI_TRY(create_dirs(folder));
  // A hash of the rebuilt relative path: a fixed, safe name for any page id.
  const std::string key = wiki_file_path("", page_id).string();
  const std::filesystem::path lock_file = folder / (content_hash(key) + ".lock");
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failure(WikiError::io(os_error_text(errno)));
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(fd);
    return failure(WikiError::io(os_error_text(err)));
  }
  return PageFileLock(std::move(in_process), fd);
}

PageFileLock::PageFileLock(PageFileLock&& other) noexcept
    : in_process_(std::move(other.in_process_)), fd_(std::exchange(other.fd_, -1)) {}

PageFileLock::~PageFileLock() {
  // Closing the only descriptor of the open file releases its lock; the
  // process's own lock goes after it.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace wiki
