/*
 * Imports a document, creates a workflow task for it, lets the model plan it, and then applies the
 * task or loads it from the store. The order is fixed by what each step hands on: the import
 * yields the page id the task needs, and the task yields the id the later steps use.
 */
#include "ingest_run.h"

#include <memory>
#include <utility>

#include <spdlog/spdlog.h>

#include "wiki_commands/reply.h"
#include "wiki_engine/assist/llm_ingest_planner.h"
#include "wiki_engine/import/import_source.h"
#include "wiki_engine/records/import_result.h"
#include "wiki_engine/records/ingest_request.h"
#include "wiki_engine/store/workflow_store.h"
#include "wiki_engine/workflow/apply_workflow.h"
#include "wiki_engine/workflow/ingest_workflow.h"

namespace wiki {
namespace {

constexpr char kPlannerFailed[] = "LLM ingest planner failed; using deterministic plan";

// spdlog::get gives null when no logger has that name, hence the fallback to the default one.
std::shared_ptr<spdlog::logger> commands_logger() {
  auto log = spdlog::get("wiki_commands");
  return log ? log : spdlog::default_logger();
}

// The model step; its failure is logged and recorded, and the task keeps
// the deterministic plan it was created with.
Result<void, std::string> plan_with_model(const WikiIndex& index, const WikiWorkflowTask& task,
                                          const std::optional<std::string>& instructions) {
  // `task.source_page` must hold a value here; run_ingest tests it before calling.
  WikiResult<WikiWorkflowTask> planned =
      plan_ingest_with_llm(index, task, *task.source_page, instructions);
  // The planned task is dropped, since run_ingest goes by the stored one afterwards.
  if (planned.ok()) return {};
  commands_logger()->warn("[wiki_ingest_start] LLM ingest planner failed for {}: {}", task.id,
                          planned.error().display());
  JsonValue details = JsonValue::object();
  details["error"] = planned.error().display();
  // Failing to record this event is the one error returned from here, and it ends the run before
  // anything is applied.
  return as_message(
      record_workflow_event(index, task.id, task.status, kPlannerFailed, std::move(details)));
}

}  // namespace

Result<WikiWorkflowTask, std::string> run_ingest(const WikiIndex& index,
                                                 const IngestRunRequest& request) {
  WIKI_ASSIGN_OR_RETURN(WikiImportResult imported,
                        as_message(import_source(index, request.source_path)));
  IngestWorkflowRequest create;
  create.source_path = request.source_path;
  create.source_page = imported.page_id;
  create.title = imported.title_guess;
  create.instructions = request.instructions;
  create.import = wiki_import_result_to_value(imported);
  // The run applies by itself below, so the stored flag stays false.
  create.auto_apply = false;
  WIKI_ASSIGN_OR_RETURN(WikiWorkflowTask task,
                        as_message(create_ingest_workflow(index, std::move(create))));
  if (task.source_page) WIKI_TRY(plan_with_model(index, task, request.instructions));
  if (request.auto_apply) return as_message(apply_workflow(index, task.id));
  // The local `task` dates from before the model step, so the answer is read afresh by its id.
  return as_message(load_workflow_task(index, task.id));
}

}  // namespace wiki
