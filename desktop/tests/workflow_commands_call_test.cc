// The workflow commands end to end through `diduraziv call` on a fixture
// wiki, offline: a stored ingest task is listed, shown with its events,
// applied (its pages written and indexed), applied again without a second
// change, resumed and cancelled; a plan with a failing step gives a
// partial result; a second apply while one runs in another process is
// refused.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/call_wiki.h"
#include "support/process.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/records/ingest_request.h"
#include "wiki_engine/records/upsert_outcome.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/store/workflow_store.h"
#include "wiki_engine/workflow/ingest_workflow.h"

namespace wiki {
namespace {

// Each test sets up state in its own process through engine() or by writing files, then drives the
// commands through ok, ok_json or fails and checks the replies, the page files and the stored
// events. The two sides share nothing but the wiki root, so whatever a command sees must already
// be stored there. A page file is written before the task that names it, except in the held-lock
// test, where the task itself writes the page.
class WorkflowCalls : public testing::CallWiki {
 protected:
  // The engine on the same root, in this process, as a second writer.
  const WikiIndex& engine() {
    // Opened on the first call and kept for the rest of the test, so every later use shares one
    // handle.
    if (!engine_) {
      auto opened = open_wiki_index_at(root_.path());
      EXPECT_TRUE(opened.ok()) << opened.error().display();
      engine_ = std::move(opened).value();
    }
    return *engine_;
  }

  // Plans the task directly through the engine rather than through a command. The page doubles as
  // the tail of the outside path, which nothing here creates on disk. A failed creation gives an
  // empty id.
  std::string ingest_task(const std::string& page) {
    IngestWorkflowRequest request;
    request.source_path = "/docs/" + page;
    request.source_page = page;
    auto task = create_ingest_workflow(engine(), request);
    EXPECT_TRUE(task.ok()) << task.error().display();
    return task.ok() ? task->id : "";
  }

  // A task row written by hand, with the plan given as JSON text.
  std::string task_with_plan(const std::string& id, const std::string& plan) {
    auto conn = engine().connection();
    EXPECT_TRUE(conn.ok());
    // The row starts in the state an apply can pick up and, unlike a planned ingest task, with no
    // events. The event counts and the wait for a first event further down rest on that.
    auto stmt = conn->get().prepare(
        "INSERT INTO wiki_workflow_tasks (id, kind, status, title, auto_apply, plan_json, "
        "report_json, created_at, updated_at) VALUES (?, 'maintenance', "
        "'awaiting_confirmation', 'T', 0, ?, '{}', 1, 1)");
    EXPECT_TRUE(stmt.ok());
    EXPECT_TRUE(stmt->bind_all(id, plan).ok());
    EXPECT_TRUE(stmt->run().ok());
    return id;
  }

  JsonValue ok_json(const std::string& command, const std::string& task_id) {
    return JsonValue::parse(ok(command, JsonValue{{"taskId", task_id}}.dump()));
  }

  std::unique_ptr<WikiIndex> engine_;
};

TEST_F(WorkflowCalls, AnIngestTaskIsListedShownAppliedAndLeftAloneAfterwards) {
  // The expected pages take their name from the heading, not the file: "Field Notes" gives
  // field-notes.md in both folders, while notes.md survives only as the link target raw/notes.
  write_outside("raw/notes.md", "# Field Notes\n\nBirds were counted at dawn.\n");
  ASSERT_TRUE(upsert_page(engine(), file("raw/notes.md")).ok());
  const std::string id = ingest_task("raw/notes.md");

  const JsonValue listed = JsonValue::parse(ok("wiki_workflow_list"));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_EQ(listed[0]["status"], "awaiting_confirmation");

  JsonValue view = ok_json("wiki_workflow_status", id);
  ASSERT_EQ(view["events"].size(), 2u);
  EXPECT_EQ(view["events"][1]["message"], "Ingest plan ready");

  const JsonValue applied = ok_json("wiki_workflow_apply", id);
  EXPECT_EQ(applied["status"], "completed");
  EXPECT_EQ(applied["report"]["applied"], 2);
  // JSON arrays compare in order, so this also fixes the concept page ahead of the source page.
  EXPECT_EQ(applied["report"]["pages_changed"],
            JsonValue::parse(R"(["concepts/field-notes.md","sources/field-notes.md"])"));
  // Kept to compare with the file after the repeated commands below.
  const std::string concept_text = read_file("concepts/field-notes.md");
  // The excerpt and the link to the source page, each its own paragraph.
  EXPECT_NE(concept_text.find("\nField Notes Birds were counted at dawn. ^b-"), std::string::npos)
      << concept_text;
  // The leading newline and the trailing anchor mark pin both ends of the paragraph; only the
  // prefix of the block id is matched.
  EXPECT_NE(concept_text.find("\nSupporting source: [[sources/field-notes]] ^b-"),
            std::string::npos)
      << concept_text;
  const std::string source_text = read_file("sources/field-notes.md");
  EXPECT_NE(source_text.find("Imported source: [[raw/notes]]"), std::string::npos) << source_text;
  // Both pages are indexed.
  for (const char* page : {"concepts/field-notes.md", "sources/field-notes.md"}) {
    const JsonValue record =
        JsonValue::parse(ok("wiki_get_page", JsonValue{{"page", page}}.dump()));
    EXPECT_EQ(record["title"], "Field Notes") << page;
  }

  // Applying, resuming or cancelling a completed task changes nothing.
  for (const char* again :
       {"wiki_workflow_apply", "wiki_workflow_resume", "wiki_workflow_cancel"}) {
    // The whole reply is compared, so a change in any field it carries fails, not just one in the
    // status.
    EXPECT_EQ(ok_json(again, id), applied) << again;
  }
  EXPECT_EQ(read_file("concepts/field-notes.md"), concept_text);
  // Planning stored two events and the single apply five; an event logged by any of the three
  // repeats would push the count past seven.
  EXPECT_EQ(ok_json("wiki_workflow_status", id)["events"].size(), 2u + 5u);
}

TEST_F(WorkflowCalls, CancelResumeAndAPartialPlan) {
  write_outside("pages/p.md", "- plain\n");
  const std::string waiting = ingest_task("pages/p.md");
  // Resuming does not stand in for confirmation: the task stays waiting. Once cancelled, an apply
  // still succeeds as a call but reports the cancelled state and writes no page.
  EXPECT_EQ(ok_json("wiki_workflow_resume", waiting)["status"], "awaiting_confirmation");
  EXPECT_EQ(ok_json("wiki_workflow_cancel", waiting)["status"], "cancelled");
  EXPECT_EQ(ok_json("wiki_workflow_apply", waiting)["status"], "cancelled");
  EXPECT_FALSE(std::filesystem::exists(file("concepts/p.md")));

  // The failing step comes first, its payload lacking the key it needs, so the second step being
  // applied shows that a failure does not end the run.
  const std::string partial = task_with_plan(
      "t-partial",
      R"({"operations":[)"
      R"({"id":"bad","action":"rewrite-ref","title":"Bad","description":"","payload":{}},)"
      R"({"id":"good","action":"assign-anchors","title":"Good","description":"",)"
      R"("payload":{"page":"pages/p.md"}}]})");
  const JsonValue applied = ok_json("wiki_workflow_apply", partial);
  EXPECT_EQ(applied["status"], "partial");
  // A report message is the step's title, a colon and its error, while the step itself keeps the
  // bare error text.
  EXPECT_EQ(applied["report"]["messages"],
            JsonValue::parse(R"(["Bad: other: rewrite-ref operation missing from"])"));
  EXPECT_EQ(applied["plan"]["operations"][0]["error"], "other: rewrite-ref operation missing from");
  EXPECT_EQ(applied["plan"]["operations"][1]["status"], "applied");
  EXPECT_NE(read_file("pages/p.md").find("- plain ^b-"), std::string::npos);
  // Resuming a partial task leaves the failed step failed.
  const JsonValue resumed = ok_json("wiki_workflow_resume", partial);
  EXPECT_EQ(resumed["status"], "partial");
  // Equal plans mean both steps' states and the stored error came through the resume untouched.
  EXPECT_EQ(resumed["plan"], applied["plan"]);
}

TEST_F(WorkflowCalls, WrongArgumentsAndUnknownTasksAreMessages) {
  EXPECT_EQ(fails("wiki_workflow_apply", R"({"taskId":7})"),
            "invalid args `taskId` for command `wiki_workflow_apply`: invalid type: integer `7`, "
            "expected a string");
  EXPECT_EQ(fails("wiki_workflow_status"),
            "invalid args `taskId` for command `wiki_workflow_status`: command "
            "wiki_workflow_status missing required key taskId");
  EXPECT_EQ(fails("wiki_workflow_list", R"({"limit":"all"})"),
            "invalid args `limit` for command `wiki_workflow_list`: invalid type: string \"all\", "
            "expected u32");
  for (const char* command : {"wiki_workflow_status", "wiki_workflow_apply", "wiki_workflow_resume",
                              "wiki_workflow_cancel"}) {
    // The argument is well formed here, so the failure comes from the task lookup and reads the
    // same for all four commands.
    EXPECT_EQ(fails(command, R"({"taskId":"wiki-ingest-none"})"),
              "other: wiki workflow task not found: wiki-ingest-none")
        << command;
  }
  // A null limit counts as not given, and the list is empty because none of the refused calls
  // stored a task.
  EXPECT_EQ(ok("wiki_workflow_list", R"({"limit":null})"), "[]");
}

TEST_F(WorkflowCalls, ASecondApplyWhileAnotherProcessRunsTheTaskIsRefused) {
  const std::string id = task_with_plan(
      "t-held",
      R"({"operations":[{"id":"w","action":"write-block","title":"Write","description":"",)"
      R"("payload":{"page":"pages/held.md","position":{"type":"last"},"kind":"paragraph",)"
      R"("content":"written once"}}]})");
  // Optional so that the lock can be released in the middle of the test instead of at its end.
  std::optional<PageFileLock> held;
  {
    auto lock = lock_page_file(root_.path(), "pages/held.md");
    ASSERT_TRUE(lock.ok());
    held.emplace(std::move(lock).value());
  }
  // This run blocks on the page lock at its write step, which keeps the task running for as long
  // as the test holds the lock.
  testing::Background first({DIDURAZIV_EXE, "call", "--root", root_.path().string(),
                             "wiki_workflow_apply", JsonValue{{"taskId", id}}.dump()});
  // The first run has started once its opening event is stored.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool started = false;
  while (!started && std::chrono::steady_clock::now() < until) {
    // The row began without events, so the first one seen can only come from the background run.
    auto events = list_workflow_events(engine(), id);
    started = events.ok() && !events->empty();
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(started);
  // Must be checked before the lock is released, while the first run cannot finish.
  EXPECT_EQ(fails("wiki_workflow_apply", JsonValue{{"taskId", id}}.dump()),
            "other: workflow task already running: " + id);

  // Releasing comes before reading the answer; the other way round, the read would wait out its
  // limit on a blocked process.
  held.reset();
  const std::optional<std::string> answer = first.read_line(std::chrono::seconds(60));
  ASSERT_TRUE(answer);
  EXPECT_EQ(JsonValue::parse(*answer)["status"], "completed");
  const std::string text = read_file("pages/held.md");
  // The first and last match share a position, so the text is not there twice.
  EXPECT_EQ(text.find("written once"), text.rfind("written once"));
  // All four events belong to the first run; the refused apply added none.
  EXPECT_EQ(ok_json("wiki_workflow_status", id)["events"].size(), 4u);
}

}  // namespace
}  // namespace wiki
