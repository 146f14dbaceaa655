// The maintenance workflow without a language model: the index is brought
// up to date, the health report read, and its findings become a plan of
// anchor repairs plus manual steps for dead and ambiguous links, which the
// workflow never guesses replacements for.
#pragma once

#include <string>

#include "wiki_engine/records/health.h"
#include "wiki_engine/records/maintenance_request.h"
#include "wiki_engine/records/plan.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// One assign-anchors step per unanchored page and one fix-duplicate-anchor
// step per duplicated id, then recorded manual steps for the first 50 dead
// references and the first 50 ambiguous links.
WikiWorkflowPlan build_maintenance_plan(const WikiHealthReport& health);

// A step that records a recommendation for the user: it has nothing to
// run, so it starts skipped.
WikiWorkflowOperation manual_operation(std::string id, std::string title, std::string description);

// Rescans (fully when asked), stores a "wiki-maintenance-<uuid>" task with
// the plan above and its two events, and applies it when asked. A failure
// leaves the task stored as far as it got.
WikiResult<WikiWorkflowTask> create_maintenance_workflow(const WikiIndex& index,
                                                         const MaintenanceWorkflowRequest& request);

}  // namespace wiki
