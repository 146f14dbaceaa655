// Applying, resuming and cancelling workflow plans on small wikis: what
// each action writes and records, how failures, repeats and resumes add
// up, and what a second caller meets while a run is under way.
#include "wiki_engine/workflow/apply_workflow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/block_fixture.h"
#include "support/workflow_events.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/json/reader.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/store/workflow_store.h"

namespace wiki {
namespace {

using Status = WikiWorkflowStatus;
using StepStatus = WikiWorkflowStepStatus;
using Texts = std::vector<std::string>;

// Title and description are derived from the id, so the expected events ("Applied: Step w1") and
// manual messages ("About m") follow from it. The payload must be valid JSON, since the parse
// result is unwrapped unchecked. The status keeps its default, which the tests see as pending.
WikiWorkflowOperation step(std::string id, std::string action, const std::string& payload) {
  WikiWorkflowOperation op;
  op.id = id;
  op.action = std::move(action);
  op.title = "Step " + id;
  op.description = "About " + id;
  op.payload = parse_json(payload).value();
  return op;
}

// Encodes through the operation's own record, so the field names are those the decoder reads.
// Cases that need a parent, a position or a malformed payload write their JSON by hand instead.
std::string write_payload(const std::string& page, const std::string& content,
                          bool dry_run = false) {
  WriteBlockOp op;
  op.page = page;
  op.content = content;
  op.dry_run = dry_run;
  return to_json_text(write_block_op_to_value(op));
}

// Puts tasks straight into the store and applies them through the public calls. The helpers report
// an error as a test failure but still return an empty task, so a test never reads a value out of
// a failed result.
class ApplyWorkflow : public testing::BlockFixture {
 protected:
  // Stores a task with these steps and the given status.
  std::string store(std::vector<WikiWorkflowOperation> steps,
                    Status status = Status::AwaitingConfirmation) {
    WikiWorkflowTask task;
    // The counter gives each task in a test its own id, starting at `wiki-ingest-1`, so storing a
    // second one does not replace the first.
    task.id = "wiki-ingest-" + std::to_string(++stored_);
    task.status = status;
    task.title = "Ingest test";
    task.plan.summary = "test plan";
    task.plan.operations = std::move(steps);
    // A fixed time makes later saves visible: a task that still shows 100 was not stored again
    // with a new time.
    task.created_at = task.updated_at = 100;
    EXPECT_TRUE(save_workflow_task(index(), task).ok());
    return task.id;
  }

  // Each line is the event's status followed by its message, as in "applying Applied: Step w1".
  Texts events(const std::string& id) const { return testing::event_lines(index(), id); }

  WikiWorkflowTask applied(const std::string& id) {
    auto task = apply_workflow(index(), id);
    EXPECT_TRUE(task.ok()) << task.error().display();
    return task.ok() ? *task : WikiWorkflowTask{};
  }

  // Reads the task back from the store, to check what was saved and not just what a call returned.
  WikiWorkflowTask stored(const std::string& id) const {
    auto task = load_workflow_task(index(), id);
    EXPECT_TRUE(task.ok()) << task.error().display();
    return task.ok() ? *task : WikiWorkflowTask{};
  }

  // Waits, for a bounded time, until `ready` holds.
  static bool eventually(const std::function<bool()>& ready) {
    // The steady clock is not moved by changes to the system time. The generous limit only matters
    // on failure, since a condition that holds ends the wait at the next poll, about 5 ms later.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  int stored_ = 0;
};

TEST_F(ApplyWorkflow, EachActionRunsThroughTheEditsAndRecordsItsResult) {
  // One line has an id and one does not, so `assign-anchors` has exactly one id to give out and
  // must keep the other.
  page("pages/anchors.md", "- kept ^b-aaaaaaaa\n- fresh\n");
  page("pages/refs.md", "- see ((b-aaaaaaaa)) ^b-bbbbbbbb\n");
  page("pages/dup1.md", "- one ^b-dddddddd\n");
  write("pages/dup2.md", "- two ^b-dddddddd\n");  // the index holds one row per id
  page("pages/new.md", "- target ^b-cccccccc\n");
  // The steps run in this order on the same wiki. Both writes to `written.md` must land on one
  // page, and the dry run must count as a step without leaving a file.
  const std::string id = store({
      step("w1", "write-block", write_payload("pages/written.md", "first")),
      step("w2", "write-block", write_payload("pages/written.md", "second")),
      step("dry", "write-block", write_payload("pages/dry.md", "not written", true)),
      step("a", "assign-anchors", R"({"page":"pages/anchors.md"})"),
      step("r", "rewrite-ref", R"({"from":"b-aaaaaaaa","to":"b-cccccccc"})"),
      step("f", "fix-duplicate-anchor", R"({"anchor":"b-dddddddd"})"),
      step("m", "manual", "{}"),
  });

  const WikiWorkflowTask task = applied(id);
  EXPECT_EQ(task.status, Status::Completed);
  const auto& ops = task.plan.operations;
  ASSERT_EQ(ops.size(), 7u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(ops[i].status, StepStatus::Applied) << ops[i].id;
  // A manual step is skipped, not applied, because the engine changes nothing for it. It still
  // gets a result.
  EXPECT_EQ(ops[6].status, StepStatus::Skipped);

  // New ids are random, so they are replaced by NEW1, NEW2 and so on before whole pages are
  // compared. The second write adds a paragraph after the first.
  EXPECT_EQ(with_new_ids_named(text("pages/written.md")), "first ^b-NEW1\n\nsecond ^b-NEW2\n");
  EXPECT_EQ(ops[0].result->at("page"), "pages/written.md");
  EXPECT_EQ(ops[0].result->at("result").at("committed"), true);
  // The dry run's step is marked applied, yet its result says nothing was committed and no file
  // appears.
  EXPECT_EQ(ops[2].result->at("result").at("committed"), false);
  EXPECT_FALSE(std::filesystem::exists(path("pages/dry.md")));
  EXPECT_EQ(with_new_ids_named(text("pages/anchors.md")), "- kept ^b-aaaaaaaa\n- fresh ^b-NEW1\n");
  EXPECT_EQ(ops[3].result->at("assigned").size(), 1u);
  // Only the reference changes target; the line's own anchor stays.
  EXPECT_EQ(text("pages/refs.md"), "- see ((b-cccccccc)) ^b-bbbbbbbb\n");
  // The count is one block reference plus no page links.
  EXPECT_EQ(to_json_text(*ops[4].result),
            R"({"from":"b-aaaaaaaa","rewritten":1,"to":"b-cccccccc"})");
  EXPECT_EQ(text("pages/dup1.md"), "- one ^b-dddddddd\n");
  // One of the two pages keeps the shared id and the other gets a fresh one. That id is random, so
  // the check is only that the text changed.
  EXPECT_NE(text("pages/dup2.md"), "- two ^b-dddddddd\n");
  EXPECT_EQ(ops[5].result->at("changed"), 1);
  EXPECT_EQ(to_json_text(*ops[6].result), R"({"manual":true,"message":"About m"})");

  // The six applied steps and the one skipped step account for all seven.
  EXPECT_EQ(task.report.applied, 6u);
  EXPECT_EQ(task.report.skipped, 1u);
  EXPECT_EQ(task.report.failed, 0u);
  // Written pages once each; the dry run counts; rewrites and fixes add none.
  EXPECT_EQ(task.report.pages_changed,
            (Texts{"pages/anchors.md", "pages/dry.md", "pages/written.md"}));
  ASSERT_TRUE(task.report.health_after);
  // The report's health is taken after the steps, so the duplicate repaired by step `f` no longer
  // shows.
  EXPECT_TRUE(task.report.health_after->duplicate_anchors.empty());
  // Ten events: the start, one for each of the seven steps, the start of verification and the end.
  EXPECT_EQ(events(id),
            (Texts{"applying Workflow apply started", "applying Applied: Step w1",
                   "applying Applied: Step w2", "applying Applied: Step dry",
                   "applying Applied: Step a", "applying Applied: Step r",
                   "applying Applied: Step f", "applying Recorded manual recommendation: Step m",
                   "verifying Workflow verification started", "completed Workflow completed"}));
  // The written page is indexed.
  EXPECT_EQ(value("SELECT count(*) FROM blocks WHERE page_id = 'pages/written.md'"), "2");
}

// Thirteen steps fail, each for its own payload, action or edit error, and a valid one follows.
// Every error must be stored on its step without stopping the run.
TEST_F(ApplyWorkflow, AFailingStepIsRecordedAndTheRunGoesOn) {
  page("pages/p.md", "- plain\n");
  struct Case {
    WikiWorkflowOperation op;
    std::string error;
  };
  // With `{}` both members are missing, but only `from` is named, because it is read first. A
  // number, a null and a payload that is an array all count as missing. The last case reports
  // "block not found" without the "other:" prefix, so the edit's own kind of error survives.
  const std::vector<Case> cases = {
      {step("1", "rewrite-ref", R"({"to":"b-x"})"), "other: rewrite-ref operation missing from"},
      {step("2", "rewrite-ref", "{}"), "other: rewrite-ref operation missing from"},
      {step("3", "rewrite-ref", R"({"from":7,"to":"b-x"})"),
       "other: rewrite-ref operation missing from"},
      {step("4", "rewrite-ref", R"({"from":"b-x"})"), "other: rewrite-ref operation missing to"},
      {step("5", "assign-anchors", R"({"page":null})"),
       "other: assign-anchors operation missing page"},
      {step("6", "fix-duplicate-anchor", "[]"),
       "other: fix-duplicate-anchor operation missing anchor"},
      {step("7", "fix-duplicate-anchor", R"({"anchor":"b-zzzzzzzz"})"),
       "other: duplicate anchor not found: b-zzzzzzzz"},
      {step("8", "Write-Block", "{}"), "other: unsupported workflow operation: Write-Block"},
      {step("9", "write-block", R"({"content":"x"})"), "other: json: missing field `page`"},
      {step("10", "write-block", write_payload("../outside.md", "x")),
       "other: invalid page path: ../outside.md"},
      {step("11", "assign-anchors", R"({"page":"notes.txt"})"),
       "other: page must be a markdown file: notes.txt"},
      {step("12", "rewrite-ref", R"({"from":"b-x","to":"]] [[evil"})"),
       "other: invalid reference target: ]] [[evil"},
      {step("13", "write-block",
            R"({"page":"pages/p.md","parent":"b-zzzzzzzz","position":{"type":"last"},)"
            R"("kind":"paragraph","content":"x"})"),
       "block not found: b-zzzzzzzz"},
  };
  std::vector<WikiWorkflowOperation> steps;
  for (const Case& c : cases) steps.push_back(c.op);
  // Placed last, so it is applied only if the run gets past every failure before it.
  steps.push_back(step("ok", "assign-anchors", R"({"page":"pages/p.md"})"));
  const std::string id = store(steps);

  const WikiWorkflowTask task = applied(id);
  // At least one step applied and at least one failed, which makes the run partial.
  EXPECT_EQ(task.status, Status::Partial);
  Texts messages;
  for (size_t i = 0; i < cases.size(); ++i) {
    const WikiWorkflowOperation& op = task.plan.operations[i];
    EXPECT_EQ(op.status, StepStatus::Failed) << op.id;
    EXPECT_EQ(op.error, cases[i].error) << op.id;
    EXPECT_FALSE(op.result) << op.id;
    // The report lists failures in plan order, as the step's title and its error.
    messages.push_back(op.title + ": " + cases[i].error);
  }
  EXPECT_EQ(task.plan.operations.back().status, StepStatus::Applied);
  EXPECT_EQ(task.report.failed, cases.size());
  EXPECT_EQ(task.report.applied, 1u);
  EXPECT_EQ(task.report.messages, messages);
  EXPECT_EQ(task.report.pages_changed, Texts{"pages/p.md"});
  // This is where `../outside.md` would have landed, next to the wiki's root.
  EXPECT_FALSE(std::filesystem::exists(root().parent_path() / "outside.md"));

  auto listed = list_workflow_events(index(), id);
  ASSERT_TRUE(listed.ok());
  // Index 0 is the event for the start of the run, so index 1 belongs to the first step.
  const WikiWorkflowEvent& first_failure = (*listed)[1];
  EXPECT_EQ(first_failure.message, "Failed: Step 1");
  EXPECT_EQ(to_json_text(*first_failure.details),
            R"({"error":"other: rewrite-ref operation missing from"})");
}

// The skipped manual step does not count as a success, so one failure and no applied step make the
// whole run failed.
TEST_F(ApplyWorkflow, ARunWhoseEveryStepFailedIsFailedAndResumesAsFailed) {
  const std::string id = store({step("1", "rewrite-ref", "{}"), step("m", "manual", "{}")});
  EXPECT_EQ(applied(id).status, Status::Failed);

  auto resumed = resume_workflow(index(), id);
  ASSERT_TRUE(resumed.ok()) << resumed.error().display();
  EXPECT_EQ(resumed->status, Status::Failed);
  EXPECT_EQ(resumed->report.failed, 1u);  // the failed step is not tried again
  // The first run writes five events. The resume adds four: the resume itself, the start, the
  // verification and the end, with none for a step. The last event carries the status failed
  // although its message says completed.
  EXPECT_EQ(events(id),
            (Texts{"applying Workflow apply started", "applying Failed: Step 1",
                   "applying Recorded manual recommendation: Step m",
                   "verifying Workflow verification started", "failed Workflow completed",
                   "applying Workflow resumed after failure", "applying Workflow apply started",
                   "verifying Workflow verification started", "failed Workflow completed"}));
}

TEST_F(ApplyWorkflow, ApplyingAgainChangesNothingAndRecountsOnlyTheSkipped) {
  page("pages/p.md", "- plain\n");
  // One step that fails and one that applies give the partial status this test starts from.
  const std::string id = store({step("1", "rewrite-ref", "{}"),
                                step("2", "write-block", write_payload("pages/p.md", "added"))});
  const WikiWorkflowTask first = applied(id);
  ASSERT_EQ(first.status, Status::Partial);
  const std::string page_text = text("pages/p.md");

  // A partial task is not final: applying it again runs no step twice.
  const WikiWorkflowTask again = applied(id);
  EXPECT_EQ(again.status, Status::Partial);
  EXPECT_EQ(text("pages/p.md"), page_text);
  // The whole plan compares equal, so no step's status, result or error was touched.
  EXPECT_EQ(again.plan, first.plan);
  EXPECT_EQ(again.report.applied, 1u);
  EXPECT_EQ(again.report.failed, 1u);
  EXPECT_EQ(again.report.messages, first.report.messages);
  // Counts and messages carry over, but the changed pages are those of the latest run, which ran
  // no step.
  EXPECT_TRUE(again.report.pages_changed.empty());
  // The first run writes a start, two steps, a verification and an end. The second writes only the
  // start, the verification and the end.
  EXPECT_EQ(events(id).size(), 5u + 3u);
}

TEST_F(ApplyWorkflow, FinishedTasksAreReturnedAsStoredWithNothingWritten) {
  // The stored plan still has a pending step, which shows that the task's status alone stops the
  // run. The unchanged time of 100 and the empty event list show that nothing was written.
  for (Status status : {Status::Completed, Status::Cancelled}) {
    const std::string id = store({step("m", "manual", "{}")}, status);
    const WikiWorkflowTask task = applied(id);
    EXPECT_EQ(task.status, status);
    EXPECT_EQ(task.plan.operations[0].status, StepStatus::Pending);
    EXPECT_EQ(task.updated_at, 100);
    EXPECT_TRUE(events(id).empty());
  }
  auto missing = apply_workflow(index(), "wiki-ingest-nope");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().display(), "other: wiki workflow task not found: wiki-ingest-nope");
}

TEST_F(ApplyWorkflow, ResumeContinuesAfterTheLastHandledStep) {
  page("pages/p.md", "- plain\n");
  WikiWorkflowOperation done = step("1", "write-block", write_payload("pages/p.md", "before"));
  // Together with the task's applying status, this recreates what an interrupted run leaves
  // behind: the first step done, the second pending.
  done.status = StepStatus::Applied;
  const std::string id = store(
      {done, step("2", "write-block", write_payload("pages/p.md", "after"))}, Status::Applying);
  // The stored task has no counts yet, so it is loaded, given the report of the interrupted run
  // and saved again under the same id.
  WikiWorkflowTask task = stored(id);
  task.report.applied = 1;
  task.report.messages = {"earlier"};
  ASSERT_TRUE(save_workflow_task(index(), task).ok());

  auto resumed = resume_workflow(index(), id);
  ASSERT_TRUE(resumed.ok()) << resumed.error().display();
  EXPECT_EQ(resumed->status, Status::Completed);
  // The text "before" is absent, so a step already marked applied was not run a second time.
  EXPECT_EQ(with_new_ids_named(text("pages/p.md")), "- plain\n\nafter ^b-NEW1\n");
  // One carried over from the stored report plus one from this run; the earlier message is kept as
  // well.
  EXPECT_EQ(resumed->report.applied, 2u);
  EXPECT_EQ(resumed->report.messages, Texts{"earlier"});
  // Only one event comes before the step's here, whereas resuming a failed task writes two before
  // it reaches the steps.
  EXPECT_EQ(events(id)[1], "applying Applied: Step 2");
}

TEST_F(ApplyWorkflow, ResumeAndCancelLeaveTasksTheyDoNotApplyTo) {
  struct Case {
    Status before;
    Status after_resume;  // with no step to run
    Status after_cancel;
  };
  // Resume continues the applying, verifying, partial and failed tasks; the lone manual step
  // cannot fail, so all four end completed. Planning and awaiting tasks are left alone, because
  // only an apply starts them. Cancel acts on the first four statuses and leaves the last four as
  // they are.
  const std::vector<Case> cases = {
      {Status::Planning, Status::Planning, Status::Cancelled},
      {Status::AwaitingConfirmation, Status::AwaitingConfirmation, Status::Cancelled},
      {Status::Applying, Status::Completed, Status::Cancelled},
      {Status::Verifying, Status::Completed, Status::Cancelled},
      {Status::Partial, Status::Completed, Status::Partial},
      {Status::Failed, Status::Completed, Status::Failed},
      {Status::Completed, Status::Completed, Status::Completed},
      {Status::Cancelled, Status::Cancelled, Status::Cancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(to_text(c.before)));
    // Resume and cancel each get a task of their own, since the first call could change the status
    // the second is meant to start from.
    const std::string resume_id = store({step("m", "manual", "{}")}, c.before);
    auto resumed = resume_workflow(index(), resume_id);
    ASSERT_TRUE(resumed.ok()) << resumed.error().display();
    EXPECT_EQ(resumed->status, c.after_resume);

    const std::string cancel_id = store({step("m", "manual", "{}")}, c.before);
    auto cancelled = cancel_workflow(index(), cancel_id);
    ASSERT_TRUE(cancelled.ok()) << cancelled.error().display();
    EXPECT_EQ(cancelled->status, c.after_cancel);
    // An event is expected only where the cancel really changed the status.
    const Texts cancel_events =
        c.after_cancel == c.before ? Texts{} : Texts{"cancelled Workflow cancelled"};
    EXPECT_EQ(events(cancel_id), cancel_events);
    // A second cancel changes nothing more.
    ASSERT_TRUE(cancel_workflow(index(), cancel_id).ok());
    EXPECT_EQ(events(cancel_id), cancel_events);
    // Cancelling changes the task's status and not its steps, so the pending one stays pending.
    EXPECT_EQ(stored(cancel_id).plan.operations[0].status, StepStatus::Pending);
  }
}

TEST_F(ApplyWorkflow, AnUnreadableStoredPlanIsRefusedAndLeftAsItIs) {
  for (const char* status : {"awaiting_confirmation", "failed"}) {
    SCOPED_TRACE(status);
    // The row is inserted with plain SQL because saving a task would write a complete plan. This
    // one has an operation without an `action`.
    exec(std::string("INSERT INTO wiki_workflow_tasks (id, kind, status, title, auto_apply, "
                     "plan_json, report_json, created_at, updated_at) VALUES ('t-") +
         status + "', 'ingest', '" + status +
         "', 'T', 0, '{\"operations\":[{\"id\":\"x\"}]}', '{}', 1, 2)");
    const std::string id = std::string("t-") + status;
    // Column 25 is the closing brace of `{"id":"x"}`: the fifteen characters of `{"operations":[`
    // come first, then the ten of the object. The parser knows the field is missing only there.
    const std::string refusal = "other: stored plan of workflow task " + id +
                                " cannot be read: missing field `action` at line 1 column 25";
    auto apply = apply_workflow(index(), id);
    ASSERT_FALSE(apply.ok());
    EXPECT_EQ(apply.error().display(), refusal);
    // Resume runs only a failed one; an awaiting one it leaves as it is.
    auto resume = resume_workflow(index(), id);
    if (std::string(status) == "failed") {
      ASSERT_FALSE(resume.ok());
      EXPECT_EQ(resume.error().display(), refusal);
    } else {
      ASSERT_TRUE(resume.ok());
    }
    // Plan text, status and update time are read in one query, so any rewrite of the row shows,
    // even one that merely formats the JSON anew.
    EXPECT_EQ(value("SELECT plan_json || ' ' || status || ' ' || updated_at FROM "
                    "wiki_workflow_tasks WHERE id = '" +
                    id + "'"),
              std::string("{\"operations\":[{\"id\":\"x\"}]} ") + status + " 2");
    EXPECT_TRUE(events(id).empty());
  }
}

// A run whose second step waits on a page lock the test holds.
class HeldRun : public ApplyWorkflow {
 protected:
  void SetUp() override {
    ApplyWorkflow::SetUp();
    // Three steps on three pages, so holding the lock of the second page leaves one step done, one
    // waiting and one not begun.
    id_ = store({step("one", "write-block", write_payload("pages/one.md", "one")),
                 step("two", "write-block", write_payload("pages/two.md", "two")),
                 step("three", "write-block", write_payload("pages/three.md", "three"))});
  }

  void start_held_at_step_two() {
    // The lock is taken before the thread starts; otherwise the run could pass step two before it
    // was held.
    auto held = lock_page_file(root(), "pages/two.md");
    ASSERT_TRUE(held.ok());
    held_.emplace(std::move(held).value());
    // The thread alone writes the result, and the test reads it only after the join in finish(),
    // so it needs no lock.
    run_ = std::thread([this] { result_.emplace(apply_workflow(index(), id_)); });
    // Stored with step one applied: the run has gone on to step two.
    ASSERT_TRUE(eventually([this] {
      // Polls the store, since the running thread's own copy of the task cannot be seen from here.
      auto task = load_workflow_task(index(), id_);
      return task.ok() && task->plan.operations[0].status == StepStatus::Applied;
    }));
  }

  WikiResult<WikiWorkflowTask> finish() {
    // The lock must go before the join: the run is waiting for it, so joining first would never
    // return.
    held_.reset();
    run_.join();
    return *std::move(result_);
  }

  std::string id_;
  // Optional, so that finish() can release the lock in the middle of a test.
  std::optional<PageFileLock> held_;
  std::thread run_;
  std::optional<WikiResult<WikiWorkflowTask>> result_;
};

TEST_F(HeldRun, ASecondApplyOrResumeIsRefusedWhileTheFirstRuns) {
  start_held_at_step_two();
  // Apply and resume share a signature, so one loop checks that both are refused at once instead
  // of waiting for the run to end.
  for (auto again : {&apply_workflow, &resume_workflow}) {
    auto refused = again(index(), id_);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().display(), "other: workflow task already running: " + id_);
  }
  auto first = finish();
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_EQ(first->status, Status::Completed);
  EXPECT_EQ(first->report.applied, 3u);
  // Each page written once.
  EXPECT_EQ(with_new_ids_named(text("pages/two.md")), "two ^b-NEW1\n");
  // The start, three steps, the verification and the end; the two refused calls added none.
  EXPECT_EQ(events(id_).size(), 6u);
}

// Unlike apply and resume, a cancel is accepted during a run. It marks the stored task, and the
// run notices before it starts the next step.
TEST_F(HeldRun, ACancelStopsTheRunBetweenStepsAndKeepsWhatWasApplied) {
  start_held_at_step_two();
  auto cancelled = cancel_workflow(index(), id_);
  ASSERT_TRUE(cancelled.ok()) << cancelled.error().display();
  EXPECT_EQ(cancelled->status, Status::Cancelled);

  auto run = finish();
  ASSERT_TRUE(run.ok()) << run.error().display();
  EXPECT_EQ(run->status, Status::Cancelled);
  const auto& ops = run->plan.operations;
  // The step under way when the cancel came is finished and recorded.
  EXPECT_EQ(ops[0].status, StepStatus::Applied);
  EXPECT_EQ(ops[1].status, StepStatus::Applied);
  EXPECT_EQ(ops[2].status, StepStatus::Pending);
  // Step one was applied before the cancel and step two after it, and both count.
  EXPECT_EQ(run->report.applied, 2u);
  EXPECT_EQ(with_new_ids_named(text("pages/two.md")), "two ^b-NEW1\n");
  EXPECT_FALSE(std::filesystem::exists(path("pages/three.md")));
  // Step two's event follows the cancel because the step was still waiting on the lock when the
  // cancel came. No verification or completion follows, since a cancelled run ends there.
  EXPECT_EQ(events(id_), (Texts{"applying Workflow apply started", "applying Applied: Step one",
                                "cancelled Workflow cancelled", "applying Applied: Step two"}));
  // Cancelled is final for every later call.
  EXPECT_EQ(applied(id_).status, Status::Cancelled);
  EXPECT_EQ(stored(id_).plan.operations[2].status, StepStatus::Pending);
}

}  // namespace
}  // namespace wiki
