// The workflow task store: task rows in `wiki_workflow_tasks` and their
// append-only events in `wiki_workflow_events`. Every call takes one pooled
// connection and runs one statement; nothing locks a task across calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wiki_engine/records/workflow.h"
#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/store/engine.h"

namespace wiki {

// Writes all thirteen columns: inserts a new row or updates the existing
// one in place, so the task's events stay.
WikiResult<void> save_workflow_task(const WikiIndex& index, const WikiWorkflowTask& task);

// Sets plan_json, status, auto_apply and updated_at (now) of one task; an
// id without a row changes nothing and is no error.
WikiResult<void> update_workflow_plan(const WikiIndex& index, std::string_view task_id,
                                      const WikiWorkflowPlan& plan, WikiWorkflowStatus status,
                                      bool auto_apply);

// Columns by name. Unknown kind texts read as maintenance, unknown status
// texts as failed; a plan or report text that cannot be read gives the
// empty plan or report.
WikiResult<WikiWorkflowTask> workflow_task_from_row(const Row& row);

// Other "wiki workflow task not found: {}" when no row has the id.
WikiResult<WikiWorkflowTask> load_workflow_task(const WikiIndex& index, std::string_view task_id);

// Most recently updated first, then most recently created; `limit` is kept
// within 1..200. A row that cannot be read is left out with a warning.
WikiResult<std::vector<WikiWorkflowTask>> list_workflow_tasks(const WikiIndex& index,
                                                              uint32_t limit);

WikiResult<void> append_workflow_event(const WikiIndex& index, std::string_view task_id,
                                       WikiWorkflowStatus status, std::string_view message,
                                       std::optional<JsonValue> details);

// The name the model-planning flows use for the same append.
inline WikiResult<void> record_workflow_event(const WikiIndex& index, std::string_view task_id,
                                              WikiWorkflowStatus status, std::string_view message,
                                              std::optional<JsonValue> details) {
  return append_workflow_event(index, task_id, status, message, std::move(details));
}

// The task's events in the order they were appended. Details that are not
// valid JSON read as none; a row that cannot be read is left out with a
// warning.
WikiResult<std::vector<WikiWorkflowEvent>> list_workflow_events(const WikiIndex& index,
                                                                std::string_view task_id);

// Plan application: the loads and writes of a run, which must not lose a
// cancel that lands while the run holds its own copy of the task.

// load_workflow_task for a task about to run: a plan_json that cannot be
// read is refused ("stored plan of workflow task {} cannot be read: {}"),
// since the run would save the empty plan over it.
WikiResult<WikiWorkflowTask> load_runnable_workflow_task(const WikiIndex& index,
                                                         std::string_view task_id);

// Saves what a run changes (plan, report, status, error, updated_at) in one
// statement that keeps a stored "cancelled" status; the status stored
// afterwards, so the run learns of a cancel at its next save.
WikiResult<WikiWorkflowStatus> save_workflow_run(const WikiIndex& index,
                                                 const WikiWorkflowTask& task);

// Sets status "cancelled" and updated_at (now) of a task that is not yet
// completed, partial, failed or cancelled, touching no other column; false
// when no row had such a status.
WikiResult<bool> mark_workflow_cancelled(const WikiIndex& index, std::string_view task_id);

}  // namespace wiki
