/*
 * Builds a maintenance plan from a health report and creates the task that carries it. The wiki is
 * rescanned first, then the task is saved as planning, the report is built, and the task is saved
 * again with its plan. Anchor problems become steps that can run, while dead and ambiguous links
 * become manual steps because they need a person's choice. The task is applied at once only on
 * request.
 */
#include "wiki_engine/workflow/maintenance_workflow.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/health/health_report.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/store/workflow_store.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/workflow/apply_workflow.h"
#include "workflow/ingest_plan.h"
#include "workflow/task_id.h"

namespace wiki {
namespace {

// Dead refs and ambiguous links are capped separately: 80 of one and 10 of the other give 60
// manual steps. Anchor steps have no cap.
constexpr size_t kMaxManualSteps = 50;  // per kind of finding

// Pending is the status run_plan looks for, which sets these steps apart from those made by
// manual_operation. The payload names the page or anchor to work on.
WikiWorkflowOperation confirmed_step(std::string id, std::string action, std::string title,
                                     std::string description, JsonValue payload) {
  WikiWorkflowOperation op;
  op.id = std::move(id);
  op.action = std::move(action);
  op.title = std::move(title);
  op.description = std::move(description);
  op.payload = std::move(payload);
  op.requires_confirmation = true;
  op.status = WikiWorkflowStepStatus::Pending;
  return op;
}

}  // namespace

// Works from the report alone and stores nothing. The order of the loops is the order in which the
// steps are listed and run, with missing anchors assigned before duplicates are fixed.
WikiWorkflowPlan build_maintenance_plan(const WikiHealthReport& health) {
  WikiWorkflowPlan plan;
  std::vector<WikiWorkflowOperation>& ops = plan.operations;
  for (const Page& page : health.unanchored_pages) {
    ops.push_back(confirmed_step("assign-anchors-" + slugify(page.id), "assign-anchors",
                                 "Assign anchors in " + page.id,
                                 "Add missing block anchors so future block references are stable.",
                                 JsonValue{{"page", page.id}}));
  }
  for (const DuplicateAnchor& duplicate : health.duplicate_anchors) {
    ops.push_back(
        confirmed_step("fix-duplicate-" + slugify(duplicate.id), "fix-duplicate-anchor",
                       "Fix duplicate anchor " + duplicate.id,
                       "Preserve the first occurrence and regenerate duplicate anchors after it.",
                       JsonValue{{"anchor", duplicate.id}}));
  }
  const size_t dead = std::min(health.dead_refs.size(), kMaxManualSteps);
  for (size_t i = 0; i < dead; ++i) {
    const DeadRef& ref = health.dead_refs[i];
    ops.push_back(manual_operation(
        fmt::format("dead-ref-{}-{}", slugify(ref.src_page), ref.src_line),
        "Resolve dead ref " + ref.target,
        fmt::format("Source {}:{} contains {}. Search for the intended target before rewriting.",
                    ref.src_page, ref.src_line, ref.raw_text)));
  }
  const size_t ambiguous = std::min(health.ambiguous_links.size(), kMaxManualSteps);
  for (size_t i = 0; i < ambiguous; ++i) {
    const AmbiguousLink& link = health.ambiguous_links[i];
    ops.push_back(
        manual_operation(fmt::format("ambiguous-link-{}-{}", slugify(link.src_page), link.src_line),
                         "Disambiguate " + link.target,
                         fmt::format("Source {}:{} has candidates: {}", link.src_page,
                                     link.src_line, fmt::join(link.candidates, ", "))));
  }
  // Counts manual steps as well, but not findings beyond the cap: 2 unanchored pages and 70 dead
  // refs are summed up as 52 operations.
  plan.summary = ops.empty() ? "No automatic maintenance operations are needed."
                             : fmt::format("Prepared {} maintenance operations.", ops.size());
  plan.warnings = {
      "Dead and ambiguous refs are recorded as manual operations; the workflow will not guess "
      "replacement targets."};
  return plan;
}

WikiResult<WikiWorkflowTask> create_maintenance_workflow(
    const WikiIndex& index, const MaintenanceWorkflowRequest& request) {
  // Has to come before the health report, which would otherwise describe the index as it was
  // before recent file changes. It also precedes the first save, so a failed rescan leaves no
  // task.
  WIKI_TRY(rescan_wiki(index, request.full_reindex, FileCheck::Contents));

  WikiWorkflowTask task;
  task.id = new_workflow_task_id(WikiWorkflowKind::Maintenance);
  task.kind = WikiWorkflowKind::Maintenance;
  task.status = WikiWorkflowStatus::Planning;
  task.title = "Wiki maintenance";
  task.instructions = request.instructions;
  task.auto_apply = request.auto_apply;
  task.created_at = now_unix_seconds();
  task.updated_at = now_unix_seconds();
  WIKI_TRY(save_workflow_task(index, task));
  WIKI_TRY(append_workflow_event(index, task.id, task.status, "Maintenance workflow created",
                                 std::nullopt));

  // An error here returns early and leaves the stored task in planning, without a plan.
  WIKI_ASSIGN_OR_RETURN(WikiHealthReport health, build_health_report(index));
  task.plan = build_maintenance_plan(health);
  task.status =
      request.auto_apply ? WikiWorkflowStatus::Applying : WikiWorkflowStatus::AwaitingConfirmation;
  task.updated_at = now_unix_seconds();
  WIKI_TRY(save_workflow_task(index, task));
  WIKI_TRY(append_workflow_event(index, task.id, task.status, "Maintenance plan ready",
                                 workflow_plan_to_value(task.plan)));
  // run_maintenance relies on this return: it switches auto-apply off to get the task back with
  // its plan stored and no step run.
  if (!request.auto_apply) return task;
  return apply_workflow(index, task.id);
}

}  // namespace wiki
