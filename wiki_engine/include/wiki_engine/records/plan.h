// A workflow's plan (its steps in order), the report of applying it, and
// the result of a duplicate-anchor fix. The plan and report are stored as
// compact text in the task row (keys in declaration order) and carried as
// generic values in event details (keys in byte order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/health.h"

namespace wiki {

// Holds what a workflow intends to do and what came of it. A plan is an ordered list of
// operations, and each operation carries its own status, result and error, so progress is recorded
// inside the plan; the report sums up the run in counts, changed pages and messages. The tables
// below tie these structs to JSON keys, and the functions at the end turn them into text or
// generic values. Plans, reports and single statuses can also be read back from text.
enum class WikiWorkflowStepStatus { Pending, Applied, Skipped, Failed };

std::string_view to_text(WikiWorkflowStepStatus v);

template <>
struct EnumTraits<WikiWorkflowStepStatus> {
  // The texts are listed without their values, so position is the only link: Skipped is the third
  // value and "skipped" the third text. A new status needs its text at the same place in this
  // list.
  static constexpr auto texts =
      enum_texts<WikiWorkflowStepStatus>("pending", "applied", "skipped", "failed");
};

// One step of a plan. The members down to the payload say what to do; status, result and error say
// how it went and start as Pending, none and none.
struct WikiWorkflowOperation {
  std::string id;
  std::string action;  // "write-block", "assign-anchors", ...; free text here
  std::string title;
  std::string description;
  JsonValue payload;  // null allowed
  bool requires_confirmation = false;
  WikiWorkflowStepStatus status = WikiWorkflowStepStatus::Pending;
  // None means no result was recorded, which differs from a recorded result that is itself JSON
  // null.
  std::optional<JsonValue> result;
  std::optional<std::string> error;

  // Compares every member, progress included: the same step once Pending and once Applied is
  // unequal.
  bool operator==(const WikiWorkflowOperation&) const = default;
};

struct WikiWorkflowPlan {
  std::string summary;
  std::vector<WikiWorkflowOperation> operations;
  std::vector<std::string> warnings;

  // The vectors compare element by element, so the same operations in another order make a
  // different plan.
  bool operator==(const WikiWorkflowPlan&) const = default;
};

// The three counts are separate numbers that nothing here ties to the length of the plan's
// operation list.
struct WikiWorkflowReport {
  uint64_t applied = 0;
  uint64_t skipped = 0;
  uint64_t failed = 0;
  std::vector<std::string> pages_changed;
  // None means no health report was attached, not that the wiki was found healthy.
  std::optional<WikiHealthReport> health_after;
  std::vector<std::string> messages;
};

// Has a conversion to a generic value below but no reading function, unlike the plan and the
// report.
struct FixDuplicateAnchorWorkflowResult {
  std::string anchor;
  uint64_t changed = 0;
  std::vector<std::string> new_ids;
  std::vector<std::string> pages;
};

template <>
struct RecordTraits<WikiWorkflowOperation> {
  static constexpr std::string_view name = "WikiWorkflowOperation";
  // The progress fields and the confirmation flag may be left out: a step given without them reads
  // as Pending, with no result or error and no confirmation required. Id, action, title and
  // description have no such default.
  static inline const auto fields = std::make_tuple(
      field("id", &WikiWorkflowOperation::id), field("action", &WikiWorkflowOperation::action),
      field("title", &WikiWorkflowOperation::title),
      field("description", &WikiWorkflowOperation::description),
      field("payload", &WikiWorkflowOperation::payload),
      defaulted_field("requires_confirmation", &WikiWorkflowOperation::requires_confirmation),
      defaulted_field("status", &WikiWorkflowOperation::status),
      defaulted_field("result", &WikiWorkflowOperation::result),
      defaulted_field("error", &WikiWorkflowOperation::error));
};

template <>
struct RecordTraits<WikiWorkflowPlan> {
  static constexpr std::string_view name = "WikiWorkflowPlan";
  // With every key defaulted, {} reads as an empty plan, so code that needs steps has to check for
  // them itself.
  static inline const auto fields =
      std::make_tuple(defaulted_field("summary", &WikiWorkflowPlan::summary),
                      defaulted_field("operations", &WikiWorkflowPlan::operations),
                      defaulted_field("warnings", &WikiWorkflowPlan::warnings));
};

template <>
struct RecordTraits<WikiWorkflowReport> {
  static constexpr std::string_view name = "WikiWorkflowReport";
  // {} reads as a report with zero counts and no health report, the same as a freshly constructed
  // one.
  static inline const auto fields =
      std::make_tuple(defaulted_field("applied", &WikiWorkflowReport::applied),
                      defaulted_field("skipped", &WikiWorkflowReport::skipped),
                      defaulted_field("failed", &WikiWorkflowReport::failed),
                      defaulted_field("pages_changed", &WikiWorkflowReport::pages_changed),
                      defaulted_field("health_after", &WikiWorkflowReport::health_after),
                      defaulted_field("messages", &WikiWorkflowReport::messages));
};

template <>
struct RecordTraits<FixDuplicateAnchorWorkflowResult> {
  static constexpr std::string_view name = "FixDuplicateAnchorWorkflowResult";
  static inline const auto fields =
      std::make_tuple(field("anchor", &FixDuplicateAnchorWorkflowResult::anchor),
                      field("changed", &FixDuplicateAnchorWorkflowResult::changed),
                      field("new_ids", &FixDuplicateAnchorWorkflowResult::new_ids),
                      field("pages", &FixDuplicateAnchorWorkflowResult::pages));
};

void write_workflow_plan_json(const WikiWorkflowPlan& plan, std::string& out);
void write_workflow_operation_json(const WikiWorkflowOperation& operation, std::string& out);
void write_workflow_report_json(const WikiWorkflowReport& report, std::string& out);

// For event details. Key order differs from the text form above, so compare plans as structs or
// values, not by their texts.
JsonValue workflow_plan_to_value(const WikiWorkflowPlan& plan);
JsonValue workflow_operation_to_value(const WikiWorkflowOperation& operation);
JsonValue step_status_to_value(WikiWorkflowStepStatus status);
JsonValue workflow_report_to_value(const WikiWorkflowReport& report);
JsonValue fix_anchor_result_to_value(const FixDuplicateAnchorWorkflowResult& result);

Result<WikiWorkflowPlan, std::string> workflow_plan_from_json(std::string_view text);
Result<WikiWorkflowReport, std::string> workflow_report_from_json(std::string_view text);
// Takes JSON text, so the status has to come with its quotation marks: "applied" as a JSON string,
// not the bare word.
Result<WikiWorkflowStepStatus, std::string> step_status_from_json(std::string_view text);

}  // namespace wiki
