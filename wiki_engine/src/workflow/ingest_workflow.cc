/*
 * Creates an ingest task, plans it and, if asked, applies it at once. The task is saved twice,
 * first as planning and then with its plan and next status, and an event follows each save. The
 * source page comes from the request or from the import result and is checked before anything is
 * stored.
 */
#include "wiki_engine/workflow/ingest_workflow.h"

#include <optional>
#include <string>
#include <utility>

#include "wiki_engine/store/workflow_store.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/workflow/apply_workflow.h"
#include "workflow/ingest_plan.h"
#include "workflow/task_id.h"

namespace wiki {
namespace {

// Needs a JSON object, which the caller checks first. A missing, null or non-string member gives
// nothing.
std::optional<std::string> string_member(const JsonValue& value, const char* key) {
  auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// An explicit page wins unless it is blank, in which case the import result decides. The chosen
// text is returned untrimmed.
std::optional<std::string> choose_source_page(const IngestWorkflowRequest& request) {
  if (request.source_page && !trim_unicode(*request.source_page).empty()) {
    return request.source_page;
  }
  if (!request.import || !request.import->is_object()) return std::nullopt;
  const JsonValue& import = *request.import;
  // A "page_id" that is there but null says the import made no page; the
  // extracted path is asked only when the member is missing altogether.
  if (import.contains("page_id")) return string_member(import, "page_id");
  return string_member(import, "extracted_path");
}

// Has to run before the request's source path is moved into the task. ingest_title later strips
// the prefix added here.
std::string task_title(const IngestWorkflowRequest& request,
                       const std::optional<std::string>& source_page) {
  if (request.title) return "Ingest " + *request.title;
  if (source_page) return "Ingest " + *source_page;
  if (request.source_path) return "Ingest " + *request.source_path;
  return "Ingest source";
}

}  // namespace

WikiResult<WikiWorkflowTask> create_ingest_workflow(const WikiIndex& index,
                                                    IngestWorkflowRequest request) {
  std::optional<std::string> source_page = choose_source_page(request);
  // Checked ahead of the first save, so a bad path leaves no task behind.
  if (source_page) WIKI_TRY(validate_page_path(*source_page));

  WikiWorkflowTask task;
  task.id = new_workflow_task_id(WikiWorkflowKind::Ingest);
  task.kind = WikiWorkflowKind::Ingest;
  task.status = WikiWorkflowStatus::Planning;
  task.title = task_title(request, source_page);
  task.source_path = std::move(request.source_path);
  task.source_page = std::move(source_page);
  task.instructions = std::move(request.instructions);
  task.auto_apply = request.auto_apply;
  task.created_at = now_unix_seconds();
  task.updated_at = task.created_at;
  WIKI_TRY(save_workflow_task(index, task));
  WIKI_TRY(append_workflow_event(index, task.id, WikiWorkflowStatus::Planning,
                                 "Ingest workflow created", std::move(request.import)));

  task.plan = build_ingest_plan(index, task);
  // Applying is a status resume_workflow accepts, so an auto-applied task interrupted before its
  // run starts can still be picked up; one awaiting confirmation would be returned unchanged.
  task.status =
      task.auto_apply ? WikiWorkflowStatus::Applying : WikiWorkflowStatus::AwaitingConfirmation;
  task.updated_at = now_unix_seconds();
  WIKI_TRY(save_workflow_task(index, task));
  WIKI_TRY(append_workflow_event(index, task.id, task.status, "Ingest plan ready",
                                 workflow_plan_to_value(task.plan)));

  // apply_workflow loads the task by its id, so the plan must be saved by now.
  if (task.auto_apply) return apply_workflow(index, task.id);
  return task;
}

}  // namespace wiki
