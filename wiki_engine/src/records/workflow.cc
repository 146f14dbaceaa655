#include "wiki_engine/records/workflow.h"

namespace wiki {

std::string_view to_text(WikiWorkflowKind v) {
  return v == WikiWorkflowKind::Ingest ? "ingest" : "maintenance";
}

std::string_view to_text(WikiWorkflowStatus v) {
  switch (v) {
    case WikiWorkflowStatus::Importing:
      return "importing";
    case WikiWorkflowStatus::Analyzing:
      return "analyzing";
    case WikiWorkflowStatus::Planning:
      return "planning";
    case WikiWorkflowStatus::AwaitingConfirmation:
      return "awaiting_confirmation";
    case WikiWorkflowStatus::Applying:
      return "applying";
    case WikiWorkflowStatus::Verifying:
      return "verifying";
    case WikiWorkflowStatus::Completed:
      return "completed";
    case WikiWorkflowStatus::Partial:
      return "partial";
    case WikiWorkflowStatus::Failed:
      return "failed";
    case WikiWorkflowStatus::Cancelled:
      return "cancelled";
  }
  return "failed";
}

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
