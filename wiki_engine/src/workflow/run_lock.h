// One run of a task's plan at a time, across threads and processes: a run
// holds an advisory lock on the task's lock file under ".index/locks/" for
// as long as it applies steps. The lock goes with the process, so a run
// that was killed leaves nothing to clean up before the task is resumed.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "wiki_engine/wiki_error.h"

namespace wiki {

class WorkflowRunLock {
 public:
  WorkflowRunLock(WorkflowRunLock&& other) noexcept;
  WorkflowRunLock& operator=(WorkflowRunLock&&) = delete;
  WorkflowRunLock(const WorkflowRunLock&) = delete;
  WorkflowRunLock& operator=(const WorkflowRunLock&) = delete;
  ~WorkflowRunLock();

 private:
  friend WikiResult<std::optional<WorkflowRunLock>> try_lock_workflow_run(
      const std::filesystem::path& root, std::string_view task_id);
  explicit WorkflowRunLock(int fd) : fd_(fd) {}

  int fd_;  // the locked lock file; -1 once moved from
};

// The task's run lock, or none when another run (of this or another
// process) holds it. Never waits. Fails when the lock file cannot be made.
WikiResult<std::optional<WorkflowRunLock>> try_lock_workflow_run(const std::filesystem::path& root,
                                                                 std::string_view task_id);

}  // namespace wiki
