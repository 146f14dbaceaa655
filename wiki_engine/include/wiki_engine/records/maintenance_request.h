// What a maintenance workflow is asked to do: the user's instructions for
// the planner, whether to apply the plan at once, and whether the index is
// rebuilt from scratch (rather than brought up to date) before the health
// report is read.
#pragma once

#include <optional>
#include <string>

namespace wiki {

struct MaintenanceWorkflowRequest {
  std::optional<std::string> instructions;  // stored and shown unchanged
  bool auto_apply = false;
  bool full_reindex = false;
};

}  // namespace wiki
