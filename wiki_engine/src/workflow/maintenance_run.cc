/*
 * Runs wiki maintenance with a language model given the chance to replace the deterministic plan.
 * run_maintenance first creates and stores a task with that plan, then has
 * plan_maintenance_with_llm ask the model for a better one. If that fails, the run goes on with
 * the task it already has. Steps are applied only after this choice, and only when the request
 * asks for it.
 */
#include "wiki_engine/workflow/maintenance_run.h"

#include <utility>

#include <fmt/format.h>

#include "assist/llm_reply_parsing.h"
#include "assist/maintenance_context.h"
#include "assist/maintenance_llm_plan.h"
#include "store/log_targets.h"
#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/llm/provider.h"
#include "wiki_engine/records/llm_replies.h"
#include "wiki_engine/store/workflow_store.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/workflow/apply_workflow.h"
#include "wiki_engine/workflow/maintenance_workflow.h"

namespace wiki {
namespace {

constexpr std::string_view kMaintenanceSystemPrompt =
    "You are a Wiki maintenance planner. Return strict JSON only, with no Markdown or "
    "explanation.";
// Limits how much of a bad reply is quoted in the error, which run_maintenance passes on to both
// the log and the task's events.
constexpr size_t kReplyExcerptChars = 1200;

// The ids become JSON null when the provider gave none. The recommendation count is taken from the
// model's reply, so it need not equal the number of steps in the plan.
JsonValue plan_ready_details(const MaintenanceContext& context, const LlmCompletion& completion,
                             size_t recommendations) {
  const WikiHealthReport& h = context.health;
  JsonValue details = JsonValue::object();
  details["agent_session_id"] = completion.id ? JsonValue(*completion.id) : JsonValue(nullptr);
  details["model_id"] = completion.model ? JsonValue(*completion.model) : JsonValue(nullptr);
  details["ambiguous_links"] = h.ambiguous_links.size();
  details["dead_refs"] = h.dead_refs.size();
  details["duplicate_anchors"] = h.duplicate_anchors.size();
  details["unanchored_pages"] = h.unanchored_pages.size();
  details["recommendations"] = recommendations;
  return details;
}

}  // namespace

// The task must already be stored with its plan, which is the base the model's recommendations are
// combined with. No new plan is stored until update_workflow_plan, so a failed call or an unusable
// reply leaves the earlier one in place.
WikiResult<WikiWorkflowTask> plan_maintenance_with_llm(
    const WikiIndex& index, const WikiWorkflowTask& task,
    const std::optional<std::string>& instructions) {
  // The same snapshot feeds the prompt, the conversion of the reply and the event's counts, so all
  // three refer to the same findings.
  WIKI_ASSIGN_OR_RETURN(MaintenanceContext context, collect_maintenance_context(index));
  LlmRequest request{std::string(kMaintenanceSystemPrompt),
                     build_maintenance_prompt(task, instructions, context),
                     LlmTaskKind::Maintenance};
  WIKI_ASSIGN_OR_RETURN(LlmCompletion completion,
                        as_wiki_error(call_llm_provider(std::move(request)), WikiError::model));

  Result<LlmMaintenancePlan, std::string> parsed = parse_maintenance_plan(completion.content);
  if (!parsed.ok()) {
    return failure(WikiError::model(
        fmt::format("invalid LLM maintenance plan JSON: {}; response={}", parsed.error(),
                    truncate_chars(completion.content, kReplyExcerptChars))));
  }
  WIKI_ASSIGN_OR_RETURN(WikiWorkflowPlan plan,
                        as_wiki_error(plan_from_llm_maintenance(task.plan, *parsed, context,
                                                                completion.id, completion.model),
                                      WikiError::model));
  WIKI_TRY(
      update_workflow_plan(index, task.id, plan, WikiWorkflowStatus::AwaitingConfirmation, false));
  WIKI_TRY(record_workflow_event(
      index, task.id, WikiWorkflowStatus::AwaitingConfirmation, "LLM maintenance plan ready",
      plan_ready_details(context, completion, parsed->recommendations.size())));
  // The caller's task still holds the old plan, so the updated one is read back from the store.
  return load_workflow_task(index, task.id);
}

WikiResult<WikiWorkflowTask> run_maintenance(const WikiIndex& index,
                                             const MaintenanceWorkflowRequest& request) {
  MaintenanceWorkflowRequest create = request;
  // With this left on, create_maintenance_workflow would apply the deterministic plan before the
  // model was asked. The caller's own setting is read from the untouched request at the end.
  create.auto_apply = false;
  WIKI_ASSIGN_OR_RETURN(WikiWorkflowTask task, create_maintenance_workflow(index, create));

  WikiResult<WikiWorkflowTask> planned =
      plan_maintenance_with_llm(index, task, request.instructions);
  // A planner error is logged and recorded but not returned, and the task keeps the plan it was
  // created with. Failing to record that event does end the run.
  if (planned.ok()) {
    task = std::move(planned).value();
  } else {
    engine_logger(kLlmWorkflowLogTarget)
        ->warn("[wiki_maintenance_start] LLM maintenance planner failed for {}: {}", task.id,
               planned.error().display());
    WIKI_TRY(record_workflow_event(index, task.id, task.status,
                                   "LLM maintenance planner failed; using deterministic plan",
                                   JsonValue{{"error", planned.error().display()}}));
  }
  if (!request.auto_apply) return task;
  return apply_workflow(index, task.id);
}

}  // namespace wiki
