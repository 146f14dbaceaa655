/*
 * Reads a page file in one go and returns its bytes, their hash and a stamp of what stat said. The
 * clock is read before the file is opened and the stamp is taken after the last byte, so a later
 * stat can be compared with it to skip reading the file again. The name tests for markdown files
 * and the error numbers that mean "gone" are here too.
 */
#include "indexer/page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "util/file_descriptor.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

WikiError io_error(int error_number) { return WikiError::io(os_error_text(error_number)); }

// Times after 2262 do not fit in nanoseconds: they stay at the largest.
int64_t nanos_of(const struct timespec& time) {
  constexpr int64_t kNsPerSecond = 1000000000;
  constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
  if (time.tv_sec < 0) return 0;
  // Compared by division, so the product below cannot overflow. With 9223372036 seconds and
  // 900000000 ns the limit works out at 9223372035, and the result is the largest value.
  if (time.tv_sec > (kLast - time.tv_nsec) / kNsPerSecond) return kLast;
  return static_cast<int64_t>(time.tv_sec) * kNsPerSecond + time.tv_nsec;
}

int64_t mtime_ns_of(const struct stat& st) { return nanos_of(st.st_mtim); }

}  // namespace

int64_t now_unix_nanos() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

FileStamp stamp_of(const struct stat& st, int64_t checked_ns) {
  return FileStamp{static_cast<int64_t>(st.st_size), mtime_ns_of(st), nanos_of(st.st_ctim),
                   static_cast<int64_t>(st.st_ino), checked_ns};
}

// Compares `checked_ns` as well, so stamps from two reads of an untouched file normally differ;
// stamp_vouches_for is the test that ignores the later check time.
bool operator==(const FileStamp& a, const FileStamp& b) {
  return a.size == b.size && a.mtime_ns == b.mtime_ns && a.ctime_ns == b.ctime_ns &&
         a.inode == b.inode && a.checked_ns == b.checked_ns;
}

bool stamp_vouches_for(const FileStamp& stamp, const FileStamp& seen) {
  // A write moves both times; a set-back mtime leaves the change time last.
  const int64_t last_change = std::max(stamp.mtime_ns, stamp.ctime_ns);
  // The last comparison is strict: a file changed at 10 s and read at 12 s is not vouched for, one
  // read at 12.5 s is.
  return seen.size == stamp.size && seen.mtime_ns == stamp.mtime_ns &&
         seen.ctime_ns == stamp.ctime_ns && seen.inode == stamp.inode &&
         last_change < stamp.checked_ns - kTimestampSlackNs;
}

bool is_markdown_path(const std::filesystem::path& path) {
  return is_markdown_name(path.filename().native());
}

bool is_markdown_name(std::string_view name) {
  const size_t dot = name.rfind('.');
  // "a.md" has its dot at 1 and size 4, leaving the 3 that is wanted; "a.mdx" leaves 4.
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot != 3) return false;
  return (name[dot + 1] == 'm' || name[dot + 1] == 'M') &&
         (name[dot + 2] == 'd' || name[dot + 2] == 'D');
}

// ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either.
bool is_not_found(int error_number) { return error_number == ENOENT || error_number == ENOTDIR; }

WikiResult<std::optional<PageFile>> read_page_file(const std::filesystem::path& path) {
  const int64_t checked_ns = now_unix_nanos();
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    if (is_not_found(errno)) return std::optional<PageFile>();
    return failure(io_error(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failure(io_error(errno));
  // Opening a folder read-only succeeds, so it has to be turned down here.
  if (S_ISDIR(st.st_mode)) return failure(io_error(EISDIR));
  WIKI_TRY(check_readable_file(st));

  PageFile file;
  // A byte beyond the size, so the read that finds the end needs no larger
  // buffer.
  const size_t size = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  WIKI_ASSIGN_OR_RETURN(file.bytes, read_rest(fd.get(), size + 1));
  file.content_hash = content_hash(file.bytes);
  // The time is read again after the bytes; a failure only loses the time.
  struct stat after {};
  // If this fails the stamp keeps its zeros, and stamp_vouches_for never accepts such a stamp.
  if (::fstat(fd.get(), &after) == 0) {
    file.mtime_ns = mtime_ns_of(after);
    file.stamp = stamp_of(after, checked_ns);
  }
  return std::optional<PageFile>(std::move(file));
}

}  // namespace wiki
