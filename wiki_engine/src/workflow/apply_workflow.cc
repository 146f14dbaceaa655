#include "wiki_engine/workflow/apply_workflow.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "wiki_engine/health/health_report.h"
#include "wiki_engine/store/workflow_store.h"
#include "wiki_engine/util/clock.h"
#include "workflow/run_lock.h"
#include "workflow/workflow_operation.h"

namespace wiki {
namespace {

using Status = WikiWorkflowStatus;
using StepStatus = WikiWorkflowStepStatus;

bool is_final(Status status) { return status == Status::Completed || status == Status::Cancelled; }

bool is_resumable(Status status) {
  return status == Status::Applying || status == Status::Verifying || status == Status::Partial ||
         status == Status::Failed;
}

WikiResult<WorkflowRunLock> lock_run(const WikiIndex& index, std::string_view task_id) {
  WIKI_ASSIGN_OR_RETURN(std::optional<WorkflowRunLock> lock,
                        try_lock_workflow_run(index.root(), task_id));
  if (!lock) {
    return failure(WikiError::other("workflow task already running: " + std::string(task_id)));
  }
  return *std::move(lock);
}

// Saves the run's copy of the task; true when the stored task was
// cancelled meanwhile, which ends the run.
WikiResult<bool> save_and_check_cancel(const WikiIndex& index, WikiWorkflowTask& task) {
  task.updated_at = now_unix_seconds();
  WIKI_ASSIGN_OR_RETURN(Status stored, save_workflow_run(index, task));
  return stored == Status::Cancelled && task.status != Status::Cancelled;
}

struct StepRecord {
  std::string message;
  JsonValue details;
};

// Runs one pending step and records its outcome in the step, the working
// report and the set of changed pages.
StepRecord run_step(const WikiIndex& index, WikiWorkflowOperation& operation,
                    WikiWorkflowReport& report, std::set<std::string>& changed_pages) {
  WikiResult<JsonValue> outcome = run_workflow_operation(index, operation);
  if (!outcome.ok()) {
    const std::string error = outcome.error().display();
    operation.status = StepStatus::Failed;
    operation.error = error;
    report.failed += 1;
    report.messages.push_back(operation.title + ": " + error);
    JsonValue details = JsonValue::object();
    details["error"] = error;
    return {"Failed: " + operation.title, std::move(details)};
  }
  JsonValue result = std::move(outcome).value();
  std::string message;
  auto manual = result.is_object() ? result.find("manual") : result.end();
  if (result.is_object() && manual != result.end() && *manual == JsonValue(true)) {
    operation.status = StepStatus::Skipped;
    message = "Recorded manual recommendation: " + operation.title;
  } else {
    operation.status = StepStatus::Applied;
    if (result.is_object()) {
      auto page = result.find("page");
      if (page != result.end() && page->is_string()) changed_pages.insert(page->get<std::string>());
    }
    report.applied += 1;
    message = "Applied: " + operation.title;
  }
  operation.result = result;
  return {std::move(message), std::move(result)};
}

// A run in which every step that ran failed has changed nothing: it is
// reported as failed, not as partly done.
Status final_status(const WikiWorkflowTask& task) {
  if (task.report.failed == 0) return Status::Completed;
  for (const WikiWorkflowOperation& operation : task.plan.operations) {
    if (operation.status == StepStatus::Applied) return Status::Partial;
  }
  return Status::Failed;
}

// The run itself, under the task's run lock, on the task as loaded under
// that lock.
WikiResult<WikiWorkflowTask> run_plan(const WikiIndex& index, WikiWorkflowTask task) {
  const std::string task_id = task.id;
  task.status = Status::Applying;
  WIKI_ASSIGN_OR_RETURN(bool cancelled, save_and_check_cancel(index, task));
  if (cancelled) return load_workflow_task(index, task_id);
  WIKI_TRY(append_workflow_event(index, task_id, Status::Applying, "Workflow apply started",
                                 std::nullopt));

  // Counts and messages add up over the runs of a task; the changed pages
  // are this run's.
  WikiWorkflowReport report = task.report;
  std::set<std::string> changed_pages;
  for (WikiWorkflowOperation& operation : task.plan.operations) {
    if (operation.status != StepStatus::Pending) continue;
    StepRecord record = run_step(index, operation, report, changed_pages);
    WIKI_TRY(append_workflow_event(index, task_id, Status::Applying, record.message,
                                   std::move(record.details)));
    task.report = report;
    WIKI_ASSIGN_OR_RETURN(cancelled, save_and_check_cancel(index, task));
    if (cancelled) return load_workflow_task(index, task_id);
  }

  task.status = Status::Verifying;
  WIKI_ASSIGN_OR_RETURN(cancelled, save_and_check_cancel(index, task));
  if (cancelled) return load_workflow_task(index, task_id);
  WIKI_TRY(append_workflow_event(index, task_id, Status::Verifying, "Workflow verification started",
                                 std::nullopt));
  WIKI_ASSIGN_OR_RETURN(WikiHealthReport health, build_health_report(index));

  report.health_after = std::move(health);
  report.pages_changed.assign(changed_pages.begin(), changed_pages.end());
  report.skipped = 0;
  for (const WikiWorkflowOperation& operation : task.plan.operations) {
    if (operation.status == StepStatus::Skipped) report.skipped += 1;
  }
  task.report = std::move(report);
  task.status = final_status(task);
  task.error.reset();
  WIKI_ASSIGN_OR_RETURN(cancelled, save_and_check_cancel(index, task));
  if (cancelled) return load_workflow_task(index, task_id);
  WIKI_TRY(append_workflow_event(index, task_id, task.status, "Workflow completed",
                                 workflow_report_to_value(task.report)));
  // What the store holds is the answer, whatever else wrote meanwhile.
  return load_workflow_task(index, task_id);
}

}  // namespace

WikiResult<WikiWorkflowTask> apply_workflow(const WikiIndex& index, std::string_view task_id) {
  WIKI_ASSIGN_OR_RETURN(WikiWorkflowTask task, load_workflow_task(index, task_id));
  if (is_final(task.status)) return task;
  WIKI_ASSIGN_OR_RETURN(WorkflowRunLock lock, lock_run(index, task_id));
  // Loaded again under the lock: a run that ended just before may have
  // finished the task.
  WIKI_ASSIGN_OR_RETURN(task, load_runnable_workflow_task(index, task_id));
  if (is_final(task.status)) return task;
  return run_plan(index, std::move(task));
}

WikiResult<WikiWorkflowTask> resume_workflow(const WikiIndex& index, std::string_view task_id) {
  WIKI_ASSIGN_OR_RETURN(WikiWorkflowTask task, load_workflow_task(index, task_id));
  if (!is_resumable(task.status)) return task;
  WIKI_ASSIGN_OR_RETURN(WorkflowRunLock lock, lock_run(index, task_id));
  WIKI_ASSIGN_OR_RETURN(task, load_runnable_workflow_task(index, task_id));
  if (!is_resumable(task.status)) return task;
  if (task.status == Status::Failed) {
    task.status = Status::Applying;
    task.error.reset();
    WIKI_ASSIGN_OR_RETURN(bool cancelled, save_and_check_cancel(index, task));
    if (cancelled) return load_workflow_task(index, task_id);
    WIKI_TRY(append_workflow_event(index, task_id, Status::Applying,
                                   "Workflow resumed after failure", std::nullopt));
  }
  return run_plan(index, std::move(task));
}

WikiResult<WikiWorkflowTask> cancel_workflow(const WikiIndex& index, std::string_view task_id) {
  WIKI_ASSIGN_OR_RETURN(WikiWorkflowTask task, load_workflow_task(index, task_id));
  // Only the status changes, in one statement: a run under way keeps its
  // steps' records and sees the cancel at its next save.
  WIKI_ASSIGN_OR_RETURN(bool cancelled, mark_workflow_cancelled(index, task_id));
  if (!cancelled) return task;
  WIKI_TRY(
      append_workflow_event(index, task_id, Status::Cancelled, "Workflow cancelled", std::nullopt));
  return load_workflow_task(index, task_id);
}

}  // namespace wiki
