// Turning the language model's maintenance plan into workflow steps. The
// deterministic anchor repairs stay; each recommendation becomes a review
// step, or a reference rewrite when the model is confident and both ends
// of the rewrite are things it was shown: the target one of the dead or
// ambiguous links listed, the replacement one of the pages or duplicated
// block ids listed. A suggestion is never trusted further than that.
#pragma once

#include <optional>
#include <string>

#include "assist/maintenance_context.h"
#include "wiki_engine/records/llm_replies.h"
#include "wiki_engine/records/plan.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// The failure is the display text of the first invalid source page; the
// caller then keeps its plan.
Result<WikiWorkflowPlan, std::string> plan_from_llm_maintenance(
    const WikiWorkflowPlan& current, const LlmMaintenancePlan& plan,
    const MaintenanceContext& context, const std::optional<std::string>& agent_session_id,
    const std::optional<std::string>& model_id);

}  // namespace wiki
