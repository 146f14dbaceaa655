/*
 * Connects workflow plans, operations, step statuses and reports to the shared JSON templates.
 * Plans and reports go both ways, as text or JsonValue outward and from text inward, while an
 * operation is only written on its own.
 */
#include "wiki_engine/records/plan.h"

namespace wiki {

// The text comes from the status codec, which the JSON functions for a status also rely on, so the
// two stay in step.
std::string_view to_text(WikiWorkflowStepStatus v) {
  return Codec<WikiWorkflowStepStatus>::text(v);
}

void write_workflow_plan_json(const WikiWorkflowPlan& plan, std::string& out) {
  write_json_text(plan, out);
}
void write_workflow_operation_json(const WikiWorkflowOperation& operation, std::string& out) {
  write_json_text(operation, out);
}
void write_workflow_report_json(const WikiWorkflowReport& report, std::string& out) {
  write_json_text(report, out);
}

JsonValue workflow_plan_to_value(const WikiWorkflowPlan& plan) { return to_json_value(plan); }
JsonValue workflow_operation_to_value(const WikiWorkflowOperation& operation) {
  return to_json_value(operation);
}
JsonValue step_status_to_value(WikiWorkflowStepStatus status) { return to_json_value(status); }
JsonValue workflow_report_to_value(const WikiWorkflowReport& report) {
  return to_json_value(report);
}
// This result is offered only as a JsonValue, with no text writer or parser beside it.
JsonValue fix_anchor_result_to_value(const FixDuplicateAnchorWorkflowResult& result) {
  return to_json_value(result);
}

Result<WikiWorkflowPlan, std::string> workflow_plan_from_json(std::string_view text) {
  return read_json_text<WikiWorkflowPlan>(text);
}
Result<WikiWorkflowReport, std::string> workflow_report_from_json(std::string_view text) {
  return read_json_text<WikiWorkflowReport>(text);
}
Result<WikiWorkflowStepStatus, std::string> step_status_from_json(std::string_view text) {
  return read_json_text<WikiWorkflowStepStatus>(text);
}

}  // namespace wiki
