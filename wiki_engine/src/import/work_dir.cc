/*
 * Gives each import a locked folder of its own below ".index" and clears away folders whose import
 * has ended. ImportWorkDir::make creates the folder and takes the lock, and the object then owns
 * both until its destructor. The sweep, remove_abandoned_import_work, asks abandoned about each
 * matching folder, which tries the same lock. Folder prefix and lock name therefore have to agree
 * on both sides.
 */
#include "import/work_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "util/file_descriptor.h"
#include "wiki_engine/util/file_io.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

constexpr char kPrefix[] = "import-";
constexpr char kLockName[] = "lock";

// Taken while the program starts, before any import of this process.
const std::chrono::system_clock::time_point kProcessStart = std::chrono::system_clock::now();

// Whether nothing runs in `folder`: its lock is free, or it has none and
// was made before `started`.
bool abandoned(const fs::path& folder, std::chrono::system_clock::time_point started) {
  FileDescriptor fd(::open((folder / kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // A flock belongs to one opening of the file, so a lock held by an import of this same process
  // also makes this attempt fail.
  if (fd.get() >= 0) return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
  // Only a missing lock file leads on to the age test; after any other error the folder is kept.
  if (errno != ENOENT) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // The folder's modification time stands in for its creation time, converted to the unit of the
  // system clock for the comparison.
  const auto made = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return made < started;
}

}  // namespace

Result<ImportWorkDir, std::string> ImportWorkDir::make(const fs::path& root) {
  const fs::path base = root / ".index";
  if (auto made = create_dirs(base); !made.ok()) return failure(made.error().message);
  // mkdtemp overwrites the six X in place, so the string must be writable and holds the real
  // folder name afterwards.
  std::string pattern = (base / (std::string(kPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return failure(os_error_text(errno));
  const fs::path folder(pattern);
  // Close-on-exec keeps a program started during the import from inheriting the descriptor and
  // holding the lock beyond the import's end.
  const int fd =
      ::open((folder / kLockName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
    // Taken before the clean-up, whose own calls may change errno.
    const std::string error = os_error_text(errno);
    if (fd >= 0) ::close(fd);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return failure(error);
  }
  return ImportWorkDir(folder, fd);
}

ImportWorkDir::ImportWorkDir(ImportWorkDir&& other) noexcept
    : path_(std::move(other.path_)), lock_fd_(other.lock_fd_) {
  // The emptied path and the -1 keep the destructor of the moved-from object from removing the
  // folder or closing the lock.
  other.path_.clear();
  other.lock_fd_ = -1;
}

ImportWorkDir::~ImportWorkDir() {
  if (!path_.empty()) {
    std::error_code ec;
    // Runs while the lock is still held. A destructor cannot report an error, so whatever could
    // not be removed simply stays.
    fs::remove_all(path_, ec);
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void remove_abandoned_import_work(const fs::path& root) {
  std::error_code ec;
  for (fs::directory_iterator it(root / ".index", ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kPrefix, 0) != 0 || !abandoned(it->path(), kProcessStart)) continue;
    // Kept apart from the iterator's error code, so one folder that cannot be removed does not end
    // the sweep.
    std::error_code gone;
    fs::remove_all(it->path(), gone);
  }
}

}  // namespace wiki
