#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/staged_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/file_descriptor.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

WikiError errno_error(int errnum) { return WikiError::io(os_error_text(errnum)); }

// Reads the whole file; sets `missing` when it does not exist.
WikiResult<std::string> read_all(const fs::path& path, bool& missing) {
  missing = false;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer forever.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    const int err = errno;
    missing = err == ENOENT;
    return failure(errno_error(err));
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return failure(errno_error(errno));
  WIKI_TRY(check_readable_file(st));
  return read_rest(fd.get(), st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
}

WikiResult<void> check_utf8(std::string_view bytes) {
  if (!is_utf8(bytes)) {
    return failure(WikiError::io("stream did not contain valid UTF-8"));
  }
  return {};
}

WikiResult<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(errno_error(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// A name no one can guess, so that nobody can plant a file or link there
// before us; O_EXCL refuses the rare collision.
std::string temp_name_for(const fs::path& target) {
  unsigned char random[8] = {};
  size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // falls back to the zeroed bytes; O_EXCL still guards
    }
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string name = "." + target.filename().string() + ".tmp-";
  for (unsigned char b : random) {
    name += kHex[b >> 4];
    name += kHex[b & 0x0F];
  }
  return name;
}

// Whether `path` names the open file `fd`.
bool names_file(const fs::path& path, int fd) {
  struct stat named;
  struct stat open;
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Creates the temporary file beside `target` already locked, so that no
// start-up cleaning can take it: it is made without a name, locked, and
// only then linked under its name. Where the file system cannot make a
// file without a name, it is made by name and locked, and the name
// checked under the lock: a cleaning removes only what it holds locked, so
// a file it took in between is given up for one under a new name.
WikiResult<void> create_locked_temp_file(const fs::path& folder, const fs::path& target,
                                         mode_t mode, fs::path& temp, int& fd) {
  int error = 0;
  FileDescriptor unnamed(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (unnamed.get() >= 0) {
    if (::flock(unnamed.get(), LOCK_EX) != 0) return failure(errno_error(errno));
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
    for (int attempt = 0; attempt < 8; ++attempt) {
      temp = folder / temp_name_for(target);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        fd = unnamed.release();
        return {};
      }
      error = errno;
      if (error != EEXIST) break;
    }
    // Without /proc the file cannot be named: made by name below instead.
    if (error != ENOENT) return failure(errno_error(error));
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = folder / temp_name_for(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
      error = errno;
      if (error == EEXIST) continue;
      break;
    }
    if (::flock(fd, LOCK_EX) != 0) {
      error = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      fd = -1;
      break;
    }
    if (names_file(temp, fd)) return {};
    error = ENOENT;
    ::close(fd);
    fd = -1;
  }
  return failure(errno_error(error));
}

// Writes the temporary file completely and closes it; the caller removes it
// on failure.
WikiResult<void> fill_temp_file(FileDescriptor fd, std::string_view bytes,
                                const struct stat* replaced) {
  WIKI_TRY(write_all(fd.get(), bytes));
  if (replaced != nullptr) {
    // Ownership matters only when a privileged process edits someone
    // else's page; for everyone else this fails harmlessly.
    [[maybe_unused]] const int chowned = ::fchown(fd.get(), replaced->st_uid, replaced->st_gid);
    if (::fchmod(fd.get(), replaced->st_mode & 07777) != 0) return failure(errno_error(errno));
  }
  if (::fsync(fd.get()) != 0) return failure(errno_error(errno));
  if (::close(fd.release()) != 0) return failure(errno_error(errno));
  return {};
}

}  // namespace

WikiResult<void> check_readable_file(const struct stat& st) {
  // A folder fails at its read with the system's own text.
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return {};
  return failure(WikiError::io("not a regular file"));
}

WikiResult<std::string> read_rest(int fd, size_t size_hint) {
  std::string out(size_hint, '\0');
  size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(used + 4096 + used / 2);
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(errno_error(errno));
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  out.resize(used);
  return out;
}

std::string os_error_text(int errnum) {
  char buf[256];
  const char* text = ::strerror_r(errnum, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(errnum) + ")";
}

WikiResult<std::string> read_file_bytes(const fs::path& path) {
  bool missing;
  return read_all(path, missing);
}

WikiResult<std::optional<std::string>> read_file_if_exists(const fs::path& path) {
  bool missing;
  auto bytes = read_all(path, missing);
  if (!bytes.ok()) {
    if (missing) return std::optional<std::string>();
    return failure(std::move(bytes).error());
  }
  return std::optional<std::string>(std::move(bytes).value());
}

WikiResult<std::string> read_text_file(const fs::path& path) {
  WIKI_ASSIGN_OR_RETURN(std::string text, read_file_bytes(path));
  WIKI_TRY(check_utf8(text));
  return text;
}

WikiResult<std::optional<std::string>> read_text_file_if_exists(const fs::path& path) {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> text, read_file_if_exists(path));
  if (text) WIKI_TRY(check_utf8(*text));
  return text;
}

bool is_atomic_write_temp_name(std::string_view name) {
  constexpr std::string_view kMark = ".tmp-";
  constexpr size_t kDigits = 16;
  if (name.size() < 1 + 1 + kMark.size() + kDigits || name[0] != '.') return false;
  const std::string_view digits = name.substr(name.size() - kDigits);
  for (char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return name.substr(name.size() - kDigits - kMark.size(), kMark.size()) == kMark;
}

WikiResult<void> sync_folder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return failure(errno_error(errno));
  if (::fsync(fd.get()) != 0) return failure(errno_error(errno));
  return {};
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : temp_(std::move(other.temp_)),
      target_(std::move(other.target_)),
      lock_holder_(other.lock_holder_) {
  other.lock_holder_ = -1;
}

StagedFile::~StagedFile() {
  if (lock_holder_ < 0) return;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  ::close(lock_holder_);
}

WikiResult<void> StagedFile::put_in_place() {
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return failure(errno_error(errno));
  moved_away();
  return {};
}

void StagedFile::moved_away() {
  temp_.clear();
  if (lock_holder_ >= 0) ::close(lock_holder_);
  lock_holder_ = -1;
}

WikiResult<StagedFile> stage_file(const fs::path& path, std::string_view bytes) {
  fs::path target = path;
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    target = fs::canonical(path, ec);
    if (ec) return failure(errno_error(ec.value()));
  }
  bool replacing = false;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return failure(errno_error(EISDIR));
    replacing = true;
  } else if (errno != ENOENT) {
    return failure(errno_error(errno));
  }

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // A replaced file may be private: its content is never visible under
  // wider permissions, not even in the temporary file.
  const mode_t create_mode = replacing ? 0600 : 0666;
  fs::path temp;
  int fd = -1;
  WIKI_TRY(create_locked_temp_file(folder, target, create_mode, temp, fd));
  // Held through the rename, so that another process's start-up cleaning
  // never takes this file for one a killed write left behind.
  const int lock_holder = ::dup(fd);
  if (lock_holder < 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return failure(errno_error(err));
  }

  auto filled = fill_temp_file(FileDescriptor(fd), bytes, replacing ? &st : nullptr);
  if (!filled.ok()) {
    ::unlink(temp.c_str());
    ::close(lock_holder);
    return failure(filled.error());
  }
  return StagedFile(std::move(temp), std::move(target), lock_holder);
}

WikiResult<void> write_file_atomic(const fs::path& path, std::string_view bytes) {
  WIKI_ASSIGN_OR_RETURN(StagedFile staged, stage_file(path, bytes));
  const fs::path folder = staged.target().parent_path();
  WIKI_TRY(staged.put_in_place());
  return sync_folder(folder.empty() ? fs::path(".") : folder);
}

void remove_abandoned_temp_file(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
  (void)::unlink(path.c_str());
}

WikiResult<RenameOutcome> rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return RenameOutcome::TargetExists;
    return failure(errno_error(errno));
  }
  return RenameOutcome::Renamed;
}

WikiResult<void> create_dirs(const fs::path& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return failure(errno_error(ec.value()));
  return {};
}

// New files that never replace anything.

WikiResult<CreateOutcome> create_file_exclusive(const fs::path& path, std::string_view bytes) {
  FileDescriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (fd.get() < 0) {
    if (errno == EEXIST) return CreateOutcome::NameTaken;
    return failure(errno_error(errno));
  }
  WikiResult<void> written = write_all(fd.get(), bytes);
  if (written.ok() && ::fsync(fd.get()) != 0) written = failure(errno_error(errno));
  if (written.ok() && ::close(fd.release()) != 0) written = failure(errno_error(errno));
  if (!written.ok()) {
    // The file is ours alone: nobody has been told its name yet.
    ::unlink(path.c_str());
    return failure(std::move(written).error());
  }
  return CreateOutcome::Created;
}

}  // namespace wiki
