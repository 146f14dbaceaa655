/*
 * Stores workflow tasks and their event log in two SQL tables, taking a pooled connection for each
 * call. Plans, reports and event details are written as JSON text, and statuses as words. Reading
 * for display is lenient, so a damaged plan or report still gives a task, while
 * load_runnable_workflow_task refuses a task whose plan cannot be read. A cancellation may arrive
 * during a run: mark_workflow_cancelled sets it, and save_workflow_run keeps it and returns the
 * status that really stands.
 */
#include "wiki_engine/store/workflow_store.h"

#include <algorithm>
#include <functional>

#include "sqlite/collect_rows.h"
#include "wiki_engine/json/reader.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/util/clock.h"

namespace wiki {
namespace {

// An upsert, never INSERT OR REPLACE: replacing deletes the row first, and
// the foreign key's cascade would take the task's events with it.
constexpr char kSaveTask[] = R"sql(INSERT INTO wiki_workflow_tasks
    (id, kind, status, title, source_path, source_page, instructions, auto_apply,
     plan_json, report_json, error, created_at, updated_at)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
ON CONFLICT(id) DO UPDATE SET
    kind = excluded.kind, status = excluded.status, title = excluded.title,
    source_path = excluded.source_path, source_page = excluded.source_page,
    instructions = excluded.instructions, auto_apply = excluded.auto_apply,
    plan_json = excluded.plan_json, report_json = excluded.report_json,
    error = excluded.error, created_at = excluded.created_at,
    updated_at = excluded.updated_at)sql";

// Leaves the report and the error alone, and sets the status whatever it was before, where
// kSaveRun keeps a cancelled one.
constexpr char kUpdatePlan[] =
    "UPDATE wiki_workflow_tasks SET plan_json = ?, status = ?, auto_apply = ?, updated_at = ? "
    "WHERE id = ?";

constexpr char kLoadTask[] = "SELECT * FROM wiki_workflow_tasks WHERE id = ?";

// Times are whole seconds, so tasks changed within the same second are common enough to need the
// second sort key.
constexpr char kListTasks[] =
    "SELECT * FROM wiki_workflow_tasks ORDER BY updated_at DESC, created_at DESC LIMIT ?";

constexpr char kAppendEvent[] =
    "INSERT INTO wiki_workflow_events (task_id, status, message, details_json, created_at)\n"
    "VALUES (?, ?, ?, ?, ?)";

// Ordered by id because two events of one second have the same created_at.
constexpr char kListEvents[] =
    "SELECT id, task_id, status, message, details_json, created_at\n"
    "FROM wiki_workflow_events\n"
    "WHERE task_id = ?\n"
    "ORDER BY id";

// Plan application.

constexpr char kSaveRun[] = R"sql(UPDATE wiki_workflow_tasks SET
    plan_json = ?, report_json = ?, error = ?, updated_at = ?,
    status = CASE status WHEN 'cancelled' THEN status ELSE ? END
WHERE id = ?
RETURNING status)sql";

// The status list is the guard: a task in a state outside it, such as one already cancelled,
// matches no row and keeps its status and its time.
constexpr char kMarkCancelled[] = R"sql(UPDATE wiki_workflow_tasks SET
    status = 'cancelled', updated_at = ?
WHERE id = ? AND status IN
    ('importing', 'analyzing', 'planning', 'awaiting_confirmation', 'applying', 'verifying'))sql";

WikiError task_not_found(std::string_view task_id) {
  return WikiError::other("wiki workflow task not found: " + std::string(task_id));
}

// The one row of a task, read by `read`.
WikiResult<WikiWorkflowTask> read_task_row(
    const WikiIndex& index, std::string_view task_id,
    const std::function<WikiResult<WikiWorkflowTask>(const Row&)>& read) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kLoadTask));
  WIKI_TRY(stmt.bind_all(task_id));
  WIKI_ASSIGN_OR_RETURN(bool found, stmt.step());
  if (!found) return failure(task_not_found(task_id));
  // The row belongs to `stmt`, so `read` has to take what it needs before this function returns
  // and the statement goes away.
  return read(stmt.row());
}

std::string plan_text(const WikiWorkflowPlan& plan) {
  std::string text;
  write_workflow_plan_json(plan, text);
  return text;
}

std::string report_text(const WikiWorkflowReport& report) {
  std::string text;
  write_workflow_report_json(report, text);
  return text;
}

// A status word this build does not know reads as Failed, so the row still loads instead of giving
// an error.
WikiWorkflowStatus status_from_text(std::string_view text) {
  return parse_workflow_status(text).value_or(WikiWorkflowStatus::Failed);
}

WikiResult<WikiWorkflowEvent> event_from_row(const Row& row) {
  WikiWorkflowEvent event;
  WIKI_ASSIGN_OR_RETURN(event.id, row.int64("id"));
  WIKI_ASSIGN_OR_RETURN(event.task_id, row.text("task_id"));
  WIKI_ASSIGN_OR_RETURN(std::string status, row.text("status"));
  event.status = status_from_text(status);
  WIKI_ASSIGN_OR_RETURN(event.message, row.text("message"));
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> details, row.optional_text("details_json"));
  if (details) {
    auto value = parse_json(*details);
    // Details that do not parse are left unset, and the event keeps its message and status.
    if (value.ok()) event.details = std::move(value).value();
  }
  WIKI_ASSIGN_OR_RETURN(event.created_at, row.int64("created_at"));
  return event;
}

}  // namespace

WikiResult<void> save_workflow_task(const WikiIndex& index, const WikiWorkflowTask& task) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kSaveTask));
  // The values follow the column list of kSaveTask one for one, thirteen in all, so a new column
  // must be added at the same position in both. The times come from the task as given; no clock is
  // read here.
  WIKI_TRY(stmt.bind_all(task.id, to_text(task.kind), to_text(task.status), task.title,
                         task.source_path, task.source_page, task.instructions,
                         int64_t{task.auto_apply ? 1 : 0}, plan_text(task.plan),
                         report_text(task.report), task.error, task.created_at, task.updated_at));
  return stmt.run();
}

WikiResult<void> update_workflow_plan(const WikiIndex& index, std::string_view task_id,
                                      const WikiWorkflowPlan& plan, WikiWorkflowStatus status,
                                      bool auto_apply) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kUpdatePlan));
  // The id is bound last, after the four new values, because it stands in the WHERE clause. The
  // number of rows changed is not looked at, so the caller does not learn from this whether the
  // task exists.
  WIKI_TRY(stmt.bind_all(plan_text(plan), to_text(status), int64_t{auto_apply ? 1 : 0},
                         now_unix_seconds(), task_id));
  return stmt.run();
}

// Columns are fetched by name, which lets the SELECT * statements work whatever the column order
// of the table. A column that cannot be fetched fails the whole row, unlike JSON text that is
// there but does not parse.
WikiResult<WikiWorkflowTask> workflow_task_from_row(const Row& row) {
  WikiWorkflowTask task;
  WIKI_ASSIGN_OR_RETURN(std::string kind, row.text("kind"));
  // Any word other than "ingest" counts as Maintenance, so a new kind needs a case here or it
  // changes kind when loaded.
  task.kind = kind == "ingest" ? WikiWorkflowKind::Ingest : WikiWorkflowKind::Maintenance;
  WIKI_ASSIGN_OR_RETURN(std::string status, row.text("status"));
  task.status = status_from_text(status);
  WIKI_ASSIGN_OR_RETURN(std::string plan, row.text("plan_json"));
  auto read_plan = workflow_plan_from_json(plan);
  // On a parse failure the task keeps its default plan, with nothing to tell it from a stored one.
  // Code about to carry out the plan therefore goes through load_runnable_workflow_task.
  if (read_plan.ok()) task.plan = std::move(read_plan).value();
  WIKI_ASSIGN_OR_RETURN(std::string report, row.text("report_json"));
  auto read_report = workflow_report_from_json(report);
  if (read_report.ok()) task.report = std::move(read_report).value();
  WIKI_ASSIGN_OR_RETURN(task.id, row.text("id"));
  WIKI_ASSIGN_OR_RETURN(task.title, row.text("title"));
  WIKI_ASSIGN_OR_RETURN(task.source_path, row.optional_text("source_path"));
  WIKI_ASSIGN_OR_RETURN(task.source_page, row.optional_text("source_page"));
  WIKI_ASSIGN_OR_RETURN(task.instructions, row.optional_text("instructions"));
  WIKI_ASSIGN_OR_RETURN(int64_t auto_apply, row.int64("auto_apply"));
  task.auto_apply = auto_apply != 0;
  WIKI_ASSIGN_OR_RETURN(task.error, row.optional_text("error"));
  WIKI_ASSIGN_OR_RETURN(task.created_at, row.int64("created_at"));
  WIKI_ASSIGN_OR_RETURN(task.updated_at, row.int64("updated_at"));
  return task;
}

WikiResult<WikiWorkflowTask> load_workflow_task(const WikiIndex& index, std::string_view task_id) {
  return read_task_row(index, task_id, workflow_task_from_row);
}

WikiResult<std::vector<WikiWorkflowTask>> list_workflow_tasks(const WikiIndex& index,
                                                              uint32_t limit) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kListTasks));
  // A limit of 0 becomes 1 and one of 500 becomes 200. The clamp also keeps a negative number out
  // of the query, which SQLite would take as no limit.
  WIKI_TRY(stmt.bind_all(int64_t{std::clamp<uint32_t>(limit, 1, 200)}));
  return collect_readable_rows(stmt, workflow_task_from_row, "workflow task");
}

WikiResult<void> append_workflow_event(const WikiIndex& index, std::string_view task_id,
                                       WikiWorkflowStatus status, std::string_view message,
                                       std::optional<JsonValue> details) {
  std::optional<std::string> details_text;
  // Without details the optional stays empty and is bound as such, which event_from_row reads back
  // as no details.
  if (details) details_text = to_json_text(*details);
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kAppendEvent));
  WIKI_TRY(stmt.bind_all(task_id, to_text(status), message, details_text, now_unix_seconds()));
  return stmt.run();
}

WikiResult<std::vector<WikiWorkflowEvent>> list_workflow_events(const WikiIndex& index,
                                                                std::string_view task_id) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kListEvents));
  WIKI_TRY(stmt.bind_all(task_id));
  return collect_readable_rows(stmt, event_from_row, "workflow event");
}

// Plan application.

WikiResult<WikiWorkflowTask> load_runnable_workflow_task(const WikiIndex& index,
                                                         std::string_view task_id) {
  // The plan is parsed here only to see that it can be; workflow_task_from_row then parses it
  // again for the result. Without this first check an unreadable plan would pass as a default one.
  return read_task_row(index, task_id, [task_id](const Row& row) -> WikiResult<WikiWorkflowTask> {
    WIKI_ASSIGN_OR_RETURN(std::string plan, row.text("plan_json"));
    auto read_plan = workflow_plan_from_json(plan);
    if (!read_plan.ok()) {
      return failure(WikiError::other("stored plan of workflow task " + std::string(task_id) +
                                      " cannot be read: " + read_plan.error()));
    }
    return workflow_task_from_row(row);
  });
}

// Saves the outcome of a run without undoing a cancellation. If the task was cancelled while the
// caller holds it as applying, the plan, report, error and time are written, the status stays
// cancelled, and Cancelled is what the caller gets back. Callers should go on from the returned
// status, not from task.status.
WikiResult<WikiWorkflowStatus> save_workflow_run(const WikiIndex& index,
                                                 const WikiWorkflowTask& task) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kSaveRun));
  WIKI_TRY(stmt.bind_all(plan_text(task.plan), report_text(task.report), task.error,
                         task.updated_at, to_text(task.status), task.id));
  // RETURNING gives one row for the task updated, so no row means that the id is unknown. SQLite
  // has made the change by the time it hands out that row.
  WIKI_ASSIGN_OR_RETURN(bool found, stmt.step());
  if (!found) return failure(task_not_found(task.id));
  WIKI_ASSIGN_OR_RETURN(std::string status, stmt.row().text(0));
  return status_from_text(status);
}

WikiResult<bool> mark_workflow_cancelled(const WikiIndex& index, std::string_view task_id) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kMarkCancelled));
  WIKI_TRY(stmt.bind_all(now_unix_seconds(), task_id));
  WIKI_TRY(stmt.run());
  // The count is kept per connection, so it is read before this one goes back to the pool. Of two
  // calls in a row for a running task, the first gives true and the second false.
  return conn->changes() > 0;
}

}  // namespace wiki
