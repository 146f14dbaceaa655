/*
 * Reads a page file whole and returns its bytes with their hash and modification time, all taken
 * through one open descriptor so that a rename in between can't mix two files. A path that doesn't
 * exist gives an empty optional, while other failures give an error, which lets callers tell a
 * vanished page from an unreadable one.
 */
#include "index/page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

WikiError io_error(int error_number) {
  return WikiError::io(std::error_code(error_number, std::generic_category()).message());
}

int64_t mtime_ns_of(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return 0;
  // The cast comes before the multiplication so that it runs in 64 bits: 5 s and 7 ns give
  // 5000000007.
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor number twice, perhaps after another thread had reused
  // it.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool is_markdown_path(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  // Accepts .md, .MD, .Md and .mD. A file named just ".md" has no extension for std::filesystem
  // and is refused.
  return ext.size() == 3 && ext[0] == '.' && (ext[1] == 'm' || ext[1] == 'M') &&
         (ext[2] == 'd' || ext[2] == 'D');
}

bool is_not_found(int error_number) { return error_number == ENOENT || error_number == ENOTDIR; }

WikiResult<std::optional<PageFile>> read_page_file(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (is_not_found(errno)) return std::optional<PageFile>();
    return failure(io_error(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failure(io_error(errno));
  // Opening a directory read-only succeeds, so it has to be turned away here.
  if (S_ISDIR(st.st_mode)) return failure(io_error(EISDIR));

  PageFile file;
  file.bytes.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
  size_t used = 0;
  for (;;) {
    // The size from fstat is only a first guess. A full buffer must grow before the next read,
    // because a zero-length read returns 0 and would pass for end of file. For 100 bytes the
    // buffer grows to 100 + 4096 + 50 = 4246, the next read returns 0, and the result is cut back
    // to 100.
    if (used == file.bytes.size()) file.bytes.resize(used + 4096 + used / 2);
    const ssize_t n = ::read(fd.get(), file.bytes.data() + used, file.bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(io_error(errno));
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  file.bytes.resize(used);
  file.content_hash = content_hash(file.bytes);
  // The time is read again after the bytes; a failure only loses the time.
  struct stat after {};
  file.mtime_ns = ::fstat(fd.get(), &after) == 0 ? mtime_ns_of(after) : 0;
  return std::optional<PageFile>(std::move(file));
}

}  // namespace wiki
