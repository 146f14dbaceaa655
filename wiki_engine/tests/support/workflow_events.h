// A task's events as "status message" lines, oldest first, for comparing
// a run's whole log in one expectation.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/store/workflow_store.h"

namespace wiki::testing {

inline std::vector<std::string> event_lines(const WikiIndex& index, std::string_view task_id) {
  std::vector<std::string> out;
  auto listed = list_workflow_events(index, task_id);
  EXPECT_TRUE(listed.ok()) << listed.error().display();
  if (!listed.ok()) return out;
  for (const WikiWorkflowEvent& e : *listed) {
    out.push_back(std::string(to_text(e.status)) + " " + e.message);
  }
  return out;
}

}  // namespace wiki::testing
