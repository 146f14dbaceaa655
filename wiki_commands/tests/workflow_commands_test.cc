// The workflow commands in process: their argument errors, which come
// before the engine is opened, the reply forms of a task, a task list and
// a status view, and what each task operation answers.
#include "wiki_commands/workflow_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_command.h"
#include "support/index_fixture.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/records/ingest_request.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/workflow/ingest_workflow.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Exercises the task list, status, apply, resume and cancel commands against an index and checks
// their replies. Tasks get there in two ways: manual_task() goes through the engine's own ingest
// creation, which also records events, while insert_task() writes a bare row so that a test can
// choose its status and update time. Replies are read as exact text with run() or as parsed JSON
// with run_json(). Since tasks and events stay in the index, later calls within a test see what
// earlier ones left, and the order of calls matters.
class WorkflowCommands : public testing::CommandFixture {
 protected:
  WorkflowCommands() : CommandFixture(workflow_command_entries()) {}

  // An ingest task without a source page: one skipped manual step.
  std::string manual_task(const std::string& source_path) const {
    IngestWorkflowRequest request;
    // Only the source path is set; with no source page there is nothing to organize, and the plan
    // becomes the single manual step.
    request.source_path = source_path;
    auto task = create_ingest_workflow(index(), request);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. On
    // failure the empty id is returned, so the missing task is never read.
    EXPECT_TRUE(task.ok()) << task.error().display();
    return task.ok() ? task->id : "";
  }

  // A task row with fixed times and an empty plan.
  void insert_task(const std::string& id, const std::string& status, int64_t updated) const {
    // The id and status go into the SQL text as they are and must not contain a single quote.
    // created_at is 1 for each row, which leaves updated_at as the only time that differs.
    exec(
        "INSERT INTO wiki_workflow_tasks (id, kind, status, title, auto_apply, plan_json, "
        "report_json, created_at, updated_at) VALUES ('" +
        id + "', 'maintenance', '" + status + "', 'Fix " + id + "', 0, '{}', '{}', 1, " +
        std::to_string(updated) + ")");
  }
};

TEST_F(WorkflowCommands, RefusedArgumentsNeverOpenTheEngine) {
  int opens = 0;
  CommandContext unopenable(
      [&opens]() -> Result<const WikiIndex*, std::string> {
        ++opens;
        return failure(std::string("failed to open wiki index: Io(\"x\")"));
      },
      [this]() -> WikiResult<fs::path> { return root(); });
  struct Case {
    const char* command;
    JsonValue arguments;
    std::string shown;
  };
  std::vector<Case> cases = {
      {"wiki_workflow_list",
       {{"limit", "10"}},
       "error: invalid args `limit` for command `wiki_workflow_list`: invalid type: string "
       "\"10\", expected u32"},
      {"wiki_workflow_list",
       {{"limit", -1}},
       "error: invalid args `limit` for command `wiki_workflow_list`: invalid value: integer "
       "`-1`, expected u32"},
      {"wiki_workflow_list",
       {{"limit", 4294967296}},
       "error: invalid args `limit` for command `wiki_workflow_list`: invalid value: integer "
       "`4294967296`, expected u32"},
  };
  // These four share the one required argument, so their rows are built per command, with the
  // command's name in both the prefix and the missing-key text.
  for (const char* command : {"wiki_workflow_status", "wiki_workflow_apply", "wiki_workflow_resume",
                              "wiki_workflow_cancel"}) {
    const std::string prefix =
        std::string("error: invalid args `taskId` for command `") + command + "`: ";
    cases.push_back({command, JsonValue::object(),
                     prefix + "command " + command + " missing required key taskId"});
    cases.push_back(
        {command, {{"taskId", 7}}, prefix + "invalid type: integer `7`, expected a string"});
    // A null id counts as a wrong type, not as a missing key, whereas a null limit is accepted by
    // the list command.
    cases.push_back(
        {command, {{"taskId", nullptr}}, prefix + "invalid type: null, expected a string"});
    // The argument is spelled taskId; task_id, the form used inside the replies, is treated as
    // absent.
    cases.push_back({command,
                     {{"task_id", "t"}},
                     prefix + "command " + command + " missing required key taskId"});
  }
  // No extra message is streamed, as each expected text already names its command.
  for (const Case& c : cases) {
    EXPECT_EQ(testing::run_command(workflow_command_entries(), unopenable, c.command, c.arguments),
              c.shown);
  }
  EXPECT_EQ(opens, 0);
}

TEST_F(WorkflowCommands, AnUnknownTaskIdIsNotFoundForEveryTaskCommand) {
  // The id's own leading space follows the one after the colon, hence two spaces in the expected
  // text, and its trailing space ends it.
  for (const char* command : {"wiki_workflow_status", "wiki_workflow_apply", "wiki_workflow_resume",
                              "wiki_workflow_cancel"}) {
    // Passed on as received: no trimming.
    EXPECT_EQ(run(command, {{"taskId", " wiki-ingest-x "}}),
              "error: other: wiki workflow task not found:  wiki-ingest-x ")
        << command;
  }
}

TEST_F(WorkflowCommands, TheListIsNewestFirstWithinItsClampedLimit) {
  // The update times are 10, 20 and 30 with equal creation times, so t3 comes first because of its
  // update time.
  for (int i = 1; i <= 3; ++i) insert_task("t" + std::to_string(i), "planning", 10 * i);
  struct Case {
    JsonValue arguments;
    std::vector<std::string> ids;
  };
  // A limit of 0 is raised to 1 and returns only t3, and null acts like an absent limit. With
  // three rows, 1000 shows only that a large limit is not refused.
  const std::vector<Case> cases = {
      {JsonValue::object(), {"t3", "t2", "t1"}},
      {{{"limit", nullptr}}, {"t3", "t2", "t1"}},
      {{{"limit", 0}}, {"t3"}},
      {{{"limit", 2}}, {"t3", "t2"}},
      {{{"limit", 1000}}, {"t3", "t2", "t1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> ids;
    for (const JsonValue& task : run_json("wiki_workflow_list", c.arguments)) {
      ids.push_back(task["id"].get<std::string>());
    }
    EXPECT_EQ(ids, c.ids) << c.arguments.dump();
  }
}

TEST_F(WorkflowCommands, TheStatusViewHoldsTheTaskAndItsEventsInTheirForms) {
  // Inserted directly, the task has no events yet, and its plan and report are both stored as {}.
  // Reading fills in each absent field with an empty list, zero, empty text or null, as the
  // expected text shows.
  insert_task("t1", "awaiting_confirmation", 5);
  EXPECT_EQ(run("wiki_workflow_status", {{"taskId", "t1"}}),
            R"({"task":{"id":"t1","kind":"maintenance","status":"awaiting_confirmation",)"
            R"("title":"Fix t1","source_path":null,"source_page":null,"instructions":null,)"
            R"("auto_apply":false,"plan":{"summary":"","operations":[],"warnings":[]},)"
            R"("report":{"applied":0,"skipped":0,"failed":0,"pages_changed":[],)"
            R"("health_after":null,"messages":[]},"error":null,"created_at":1,"updated_at":5},)"
            R"("events":[]})");
  // Must come before manual_task(), whose own events would take ids 1 and 2. The stored details
  // return with sorted keys, b and a becoming a and b, and the unknown status 'odd' is read as
  // failed.
  exec(
      "INSERT INTO wiki_workflow_events (task_id, status, message, details_json, created_at) "
      "VALUES ('t1', 'planning', 'm', '{\"b\":1,\"a\":2}', 7), ('t1', 'odd', 'n', NULL, 8)");
  const std::string reply = run("wiki_workflow_status", {{"taskId", "t1"}});
  // Compares from the events key to the end. If the key were absent, find() would give npos and
  // substr() would throw.
  EXPECT_EQ(reply.substr(reply.find("\"events\"")),
            R"("events":[{"id":1,"task_id":"t1","status":"planning","message":"m",)"
            R"("details":{"a":2,"b":1},"created_at":7},{"id":2,"task_id":"t1","status":"failed",)"
            R"("message":"n","details":null,"created_at":8}]})");

  const std::string id = manual_task("/d/a.pdf");
  const JsonValue view = run_json("wiki_workflow_status", {{"taskId", id}});
  EXPECT_EQ(view["task"]["title"], "Ingest /d/a.pdf");
  // A reference into `view`, which therefore has to stay alive while the step is used.
  const JsonValue& step = view["task"]["plan"]["operations"][0];
  EXPECT_EQ(
      step.dump(),
      R"({"action":"manual","description":"The source did not produce an indexed Markdown page. Inspect the raw import before organizing knowledge.","error":null,"id":"inspect-source","payload":{},"requires_confirmation":false,"result":null,"status":"skipped","title":"Inspect source manually"})");
  // Creation records two events: the first without details, the second holding the plan as its
  // details. The size is asserted because both are indexed below.
  ASSERT_EQ(view["events"].size(), 2u);
  const JsonValue& first = view["events"][0];
  EXPECT_EQ(first["message"], "Ingest workflow created");
  EXPECT_EQ(first["details"], nullptr);
  EXPECT_EQ(first["task_id"], id);
  EXPECT_EQ(view["events"][1]["status"], "awaiting_confirmation");
  EXPECT_EQ(view["events"][1]["details"]["operations"][0]["id"], "inspect-source");
}

TEST_F(WorkflowCommands, TaskOperationsAnswerWithTheTaskAsTheyLeaveIt) {
  // The same task passes through resume, apply and cancel, each starting from the state the last
  // one left.
  const std::string id = manual_task("/d/a.pdf");
  EXPECT_EQ(run_json("wiki_workflow_resume", {{"taskId", id}})["status"], "awaiting_confirmation");
  // Its only step is already skipped, so applying has nothing to carry out: the task completes
  // with skipped at 1, and health_after, null in a task not yet applied, becomes an object.
  const JsonValue applied = run_json("wiki_workflow_apply", {{"taskId", id}});
  EXPECT_EQ(applied["status"], "completed");
  EXPECT_EQ(applied["report"]["skipped"], 1);
  EXPECT_TRUE(applied["report"]["health_after"].is_object());
  // Cancelling a completed task is not an error and does not change its status.
  EXPECT_EQ(run_json("wiki_workflow_cancel", {{"taskId", id}})["status"], "completed");

  // A fresh task is needed, as the first one is completed and can no longer be cancelled.
  const std::string waiting = manual_task("/d/b.pdf");
  EXPECT_EQ(run_json("wiki_workflow_cancel", {{"taskId", waiting}})["status"], "cancelled");
  // Applying a cancelled task likewise answers with the task unchanged instead of reviving it.
  EXPECT_EQ(run_json("wiki_workflow_apply", {{"taskId", waiting}})["status"], "cancelled");
  const JsonValue view = run_json("wiki_workflow_status", {{"taskId", waiting}});
  EXPECT_EQ(view["events"].back()["message"], "Workflow cancelled");
  // Two events from creation and one from the cancellation: the apply that followed added none,
  // which is also why the cancellation is still last.
  EXPECT_EQ(view["events"].size(), 3u);
}

}  // namespace
}  // namespace wiki
