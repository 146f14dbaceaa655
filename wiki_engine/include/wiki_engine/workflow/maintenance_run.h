// One maintenance run from start to end: the task with its deterministic
// plan, then one request to the language model for a better plan, which
// replaces the stored one only when every step of it succeeds. A failed
// model step is logged and recorded as an event, and the deterministic
// plan stays.
#pragma once

#include <optional>
#include <string>

#include "wiki_engine/records/maintenance_request.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The task as stored after the model plan and its event, or the error of
// the first step that failed, a Model error for the model's own steps
// (nothing is recorded for it here).
WikiResult<WikiWorkflowTask> plan_maintenance_with_llm(
    const WikiIndex& index, const WikiWorkflowTask& task,
    const std::optional<std::string>& instructions);

// Creates the task (never applying it there: the stored auto_apply stays
// false), plans it with the model, and applies it when asked. Fails only
// when creating, recording the planner's failure, or applying fails.
WikiResult<WikiWorkflowTask> run_maintenance(const WikiIndex& index,
                                             const MaintenanceWorkflowRequest& request);

}  // namespace wiki
