/*
 * Gives workflow kinds, statuses, tasks and events their outside form by handing each to the
 * shared codec, so that texts and fields are defined in one place, not here.
 */
#include "wiki_engine/records/workflow.h"

namespace wiki {

std::string_view to_text(WikiWorkflowKind v) { return Codec<WikiWorkflowKind>::text(v); }
std::string_view to_text(WikiWorkflowStatus v) { return Codec<WikiWorkflowStatus>::text(v); }

std::optional<WikiWorkflowStatus> parse_workflow_status(std::string_view text) {
  return Codec<WikiWorkflowStatus>::parse(text);
}

void write_workflow_task_json(const WikiWorkflowTask& task, std::string& out) {
  write_json_text(task, out);
}
void write_workflow_event_json(const WikiWorkflowEvent& event, std::string& out) {
  write_json_text(event, out);
}

}  // namespace wiki
