// Workflow plans, reports, tasks and events: the stored text forms (keys in
// declaration order), the value forms (keys sorted), and the lenient plan
// and report readers.
#include <gtest/gtest.h>

#include <string>

#include "wiki_engine/json/reader.h"
#include "wiki_engine/records/plan.h"
#include "wiki_engine/records/workflow.h"

namespace wiki {
namespace {

// Checks how workflow plans, reports, tasks, events and statuses are written and read back. Two
// output paths are compared with literals: the write functions append fields in a fixed order to a
// string, while the to_value functions build a JsonValue whose keys come out sorted. Plans and
// reports are also read back from their written text, and malformed input must give the exact
// error, column included. Case rows hold such an input and its message, while json() and
// write_step() supply shared payloads and a sample operation.
struct Case {
  std::string input;
  std::string message;
};

// Takes value() without checking for a parse error, so pass it text known to be valid JSON.
JsonValue json(const std::string& text) { return parse_json(text).value(); }

// Leaves requires_confirmation, status, result and error at their defaults, which the plan test
// expects as false, pending, null and null. The payload keys are given out of alphabetical order
// so that the sorting can be seen.
WikiWorkflowOperation write_step() {
  WikiWorkflowOperation op;
  op.id = "source-summary";
  op.action = "write-block";
  op.title = "Summary";
  op.description = "Write the summary";
  op.payload = json("{\"page\":\"sources/a.md\",\"content\":\"x\",\"children\":[]}");
  return op;
}

TEST(WorkflowPlanJson, TextFormKeepsDeclarationOrderPayloadKeysSorted) {
  WikiWorkflowPlan plan{"Ingest a", {write_step()}, {"careful"}};
  std::string text;
  write_workflow_plan_json(plan, text);
  EXPECT_EQ(text,
            "{\"summary\":\"Ingest a\",\"operations\":[{\"id\":\"source-summary\","
            "\"action\":\"write-block\",\"title\":\"Summary\",\"description\":\"Write the "
            "summary\",\"payload\":{\"children\":[],\"content\":\"x\",\"page\":\"sources/a.md\"},"
            "\"requires_confirmation\":false,\"status\":\"pending\",\"result\":null,"
            "\"error\":null}],\"warnings\":[\"careful\"]}");
  // The round trip must give an equal plan even though the payload was first parsed from keys in
  // another order.
  auto back = workflow_plan_from_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, plan);

  const std::string value = to_json_text(workflow_plan_to_value(plan));
  // rfind with position 0 can match only at the start, so this is a prefix test: operations comes
  // first in the plan, and action before description in the operation.
  EXPECT_EQ(value.rfind("{\"operations\":[{\"action\":\"write-block\",\"description\":", 0), 0u)
      << value;
  EXPECT_NE(value.find("\"status\":\"pending\",\"title\":\"Summary\"}],\"summary\":"),
            std::string::npos)
      << value;
}

TEST(WorkflowPlanJson, OperationDefaultsAndRefusals) {
  // Holds the four leading fields of an operation without a payload or closing brace, so each use
  // can add its own ending.
  const std::string base =
      "{\"id\":\"s\",\"action\":\"manual\",\"title\":\"t\",\"description\":\"d\"";
  // A null payload counts as present and is kept as a null value, while leaving the key out is an
  // error in the table below. The unknown key extra is skipped.
  auto minimal =
      workflow_plan_from_json("{\"operations\":[" + base + ",\"payload\":null," + "\"extra\":1}]}");
  ASSERT_TRUE(minimal.ok()) << minimal.error();
  const WikiWorkflowOperation& op = minimal->operations.at(0);
  EXPECT_TRUE(op.payload.is_null());
  EXPECT_FALSE(op.requires_confirmation);
  EXPECT_EQ(op.status, WikiWorkflowStepStatus::Pending);
  EXPECT_FALSE(op.result);
  EXPECT_FALSE(op.error);
  // Five elements are the least an operation takes in array form, since payload is fifth and has
  // no default. The plan's own warnings may be left off the end.
  auto array = workflow_plan_from_json("[\"s\",[[\"a\",\"b\",\"c\",\"d\",{}]]]");
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->summary, "s");
  EXPECT_EQ(array->operations.at(0).payload, json("{}"));
  for (const char* empty : {"{}", "[]"}) {
    auto plan = workflow_plan_from_json(empty);
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(*plan, WikiWorkflowPlan{});
  }

  // Columns point at where reading stopped. In the first row the operation opens at column 16 and
  // its closing brace, where the missing payload is noticed, is at 73. A repeated key is refused
  // at the end of its second name, column 24, before the value is read.
  const Case cases[] = {
      {"{\"operations\":[" + base + "}]}", "missing field `payload` at line 1 column 73"},
      {"{\"operations\":[[\"a\",\"b\",\"c\",\"d\"]]}",
       "invalid length 4, expected struct WikiWorkflowOperation with 9 elements at line 1 "
       "column 32"},
      {"{\"operations\":[" + base + ",\"payload\":1,\"status\":\"Done\"}]}",
       "unknown variant `Done`, expected one of `pending`, `applied`, `skipped`, `failed` at "
       "line 1 column 100"},
      {"{\"warnings\":null}", "invalid type: null, expected a sequence at line 1 column 16"},
      {"{\"summary\":\"a\",\"summary\":\"b\"}", "duplicate field `summary` at line 1 column 24"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"\"plan\"",
       "invalid type: string \"plan\", expected struct WikiWorkflowPlan at line 1 "
       "column 6"},
  };
  for (const Case& c : cases) {
    auto r = workflow_plan_from_json(c.input);
    // ASSERT leaves the test at once, so error() is not reached on a reply that parsed. A wrong
    // message lets the remaining rows run, and the streamed input tells which row failed.
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
}

// A status may be a plain string or an object with the status as its key and null as its value.
// Matching is case-sensitive, so "Applied" is refused.
TEST(WorkflowStepStatusJson, TextsAndSingleKeyObject) {
  EXPECT_EQ(step_status_from_json("{\"skipped\":null}").value(), WikiWorkflowStepStatus::Skipped);
  EXPECT_EQ(step_status_from_json("\"failed\"").value(), WikiWorkflowStepStatus::Failed);
  EXPECT_EQ(step_status_from_json("\"Applied\"").error(),
            "unknown variant `Applied`, expected one of `pending`, `applied`, `skipped`, `failed` "
            "at line 1 column 9");
  EXPECT_EQ(step_status_to_value(WikiWorkflowStepStatus::Applied), JsonValue("applied"));
}

TEST(WorkflowReportJson, CountsListsAndHealthReport) {
  WikiWorkflowReport report;
  report.applied = 2;
  report.pages_changed = {"pages/a.md"};
  report.messages = {"step x failed"};
  std::string text;
  write_workflow_report_json(report, text);
  EXPECT_EQ(text,
            "{\"applied\":2,\"skipped\":0,\"failed\":0,\"pages_changed\":[\"pages/a.md\"],"
            "\"health_after\":null,\"messages\":[\"step x failed\"]}");
  // A default health report is still a present one, so it is written as an object with seven empty
  // lists instead of null, and must read back as present.
  report.health_after = WikiHealthReport{};
  EXPECT_EQ(to_json_text(workflow_report_to_value(report)),
            "{\"applied\":2,\"failed\":0,\"health_after\":{\"ambiguous_links\":[],\"dead_refs\":[],"
            "\"duplicate_anchors\":[],\"flagged_blocks\":[],\"orphans\":[],\"rejected_blocks\":[],"
            "\"unanchored_pages\":[]},\"messages\":[\"step x failed\"],\"pages_changed\":["
            "\"pages/a.md\"],\"skipped\":0}");
  // The string still holds the earlier report, so it is emptied before being written to again.
  text.clear();
  write_workflow_report_json(report, text);
  auto back = workflow_report_from_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_TRUE(back->health_after);
  EXPECT_EQ(back->applied, 2u);

  auto empty = workflow_report_from_json("{}");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_FALSE(empty->health_after);
  EXPECT_EQ(workflow_report_from_json("{\"applied\":-1}").error(),
            "invalid value: integer `-1`, expected u64 at line 1 column 13");
  // A fraction is refused as a wrong type, whereas -1 above is an integer outside the allowed
  // range, hence the different wording.
  EXPECT_EQ(workflow_report_from_json("{\"applied\":1.5}").error(),
            "invalid type: floating point `1.5`, expected u64 at line 1 column 14");
  // The report's own fields may be missing, as {} shows, but a health report that is given must
  // carry its lists. The error falls on the inner closing brace, column 32.
  EXPECT_EQ(workflow_report_from_json("{\"health_after\":{\"dead_refs\":[]}}").error(),
            "missing field `orphans` at line 1 column 32");
}

TEST(FixAnchorResultJson, ValueForm) {
  FixDuplicateAnchorWorkflowResult result{"b-dup", 1, {"b-new"}, {"pages/b.md"}};
  EXPECT_EQ(
      to_json_text(fix_anchor_result_to_value(result)),
      "{\"anchor\":\"b-dup\",\"changed\":1,\"new_ids\":[\"b-new\"],\"pages\":[\"pages/b.md\"]}");
}

// Unset source_path, source_page, instructions and error are written as null. The plan and report
// are nested in full even when empty, so a reader finds the same thirteen keys on a bare task.
TEST(WorkflowTaskJson, ThirteenKeysNullForNone) {
  WikiWorkflowTask task;
  task.id = "wiki-maintenance-1";
  task.kind = WikiWorkflowKind::Maintenance;
  task.status = WikiWorkflowStatus::AwaitingConfirmation;
  task.title = "Wiki maintenance";
  task.created_at = 5;
  task.updated_at = 6;
  std::string text;
  write_workflow_task_json(task, text);
  EXPECT_EQ(
      text,
      "{\"id\":\"wiki-maintenance-1\",\"kind\":\"maintenance\",\"status\":"
      "\"awaiting_confirmation\",\"title\":\"Wiki maintenance\",\"source_path\":null,"
      "\"source_page\":null,\"instructions\":null,\"auto_apply\":false,\"plan\":{"
      "\"summary\":\"\",\"operations\":[],\"warnings\":[]},\"report\":{\"applied\":0,"
      "\"skipped\":0,\"failed\":0,\"pages_changed\":[],\"health_after\":null,\"messages\":[]},"
      "\"error\":null,\"created_at\":5,\"updated_at\":6}");

  // The event's own keys keep their fixed order, but details is a JSON value, so z and a come out
  // sorted as a and z.
  WikiWorkflowEvent event{
      7, "t", WikiWorkflowStatus::Completed, "Workflow completed", json("{\"z\":1,\"a\":2}"), 9};
  text.clear();
  write_workflow_event_json(event, text);
  EXPECT_EQ(text,
            "{\"id\":7,\"task_id\":\"t\",\"status\":\"completed\",\"message\":\"Workflow "
            "completed\",\"details\":{\"a\":2,\"z\":1},\"created_at\":9}");
}

TEST(WorkflowStatus, ParsesTheTenTextsExactly) {
  const std::pair<const char*, WikiWorkflowStatus> all[] = {
      {"importing", WikiWorkflowStatus::Importing},
      {"analyzing", WikiWorkflowStatus::Analyzing},
      {"planning", WikiWorkflowStatus::Planning},
      {"awaiting_confirmation", WikiWorkflowStatus::AwaitingConfirmation},
      {"applying", WikiWorkflowStatus::Applying},
      {"verifying", WikiWorkflowStatus::Verifying},
      {"completed", WikiWorkflowStatus::Completed},
      {"partial", WikiWorkflowStatus::Partial},
      {"failed", WikiWorkflowStatus::Failed},
      {"cancelled", WikiWorkflowStatus::Cancelled},
  };
  // Checks both directions from one table, so parsing and writing cannot drift apart for these
  // texts.
  for (const auto& [text, status] : all) {
    EXPECT_EQ(parse_workflow_status(text), status) << text;
    EXPECT_EQ(to_text(status), text);
  }
  // Near misses must give no status: there is no case folding, no trimming of the trailing space,
  // and the one-l spelling is not an alias for cancelled.
  for (const char* text : {"Completed", "completed ", "", "canceled"}) {
    EXPECT_FALSE(parse_workflow_status(text)) << text;
  }
}

}  // namespace
}  // namespace wiki
