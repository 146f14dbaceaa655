#include "workflow/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/hash.h"

namespace wiki {

WikiResult<std::optional<WorkflowRunLock>> try_lock_workflow_run(const std::filesystem::path& root,
                                                                 std::string_view task_id) {
  const std::filesystem::path folder = page_lock_folder(root);
  WIKI_TRY(create_dirs(folder));
  // Task ids come from callers: a hash gives a fixed, safe file name, and
  // the prefix keeps it apart from the page locks beside it.
  const std::filesystem::path lock_file =
      folder /
      ("workflow-" + content_hash(std::string("workflow task ") + std::string(task_id)) + ".lock");
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failure(WikiError::io(os_error_text(errno)));
  // Each open is its own open file description, so two runs inside one
  // process exclude each other as two processes do.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::optional<WorkflowRunLock>();
    return failure(WikiError::io(os_error_text(err)));
  }
  return std::optional<WorkflowRunLock>(WorkflowRunLock(fd));
}

WorkflowRunLock::WorkflowRunLock(WorkflowRunLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

WorkflowRunLock::~WorkflowRunLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace wiki
