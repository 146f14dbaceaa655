// The reply of wiki_workflow_status: a task and its progress events,
// oldest first.
#pragma once

#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/workflow.h"

namespace wiki {

struct WikiWorkflowStatusView {
  WikiWorkflowTask task;
  std::vector<WikiWorkflowEvent> events;
};

template <>
struct RecordTraits<WikiWorkflowStatusView> {
  static constexpr std::string_view name = "WikiWorkflowStatusView";
  static inline const auto fields =
      std::make_tuple(field("task", &WikiWorkflowStatusView::task),
                      field("events", &WikiWorkflowStatusView::events));
};

}  // namespace wiki
