// Maintenance runs over a real wiki: the stored task and its events, the
// model's plan replacing the deterministic one, and every way the model
// step can fail leaving the deterministic plan in place. The model is a
// scripted stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "support/scripted_llm.h"
#include "wiki_engine/records/maintenance_request.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/workflow_store.h"
#include "wiki_engine/workflow/maintenance_run.h"
#include "wiki_engine/workflow/maintenance_workflow.h"

namespace wiki {
namespace {

using testing::ScriptedLlm;

// Each test lays out pages with the inherited page() and write() helpers, runs maintenance through
// run(), then reads the outcome back from two places: the returned task and the event list stored
// under its id. op_ids() and events() flatten these into string vectors, so one comparison checks
// content, count and order together. Tests that need a model script its reply before run(), since
// the request is made during that call.
class MaintenanceRunTest : public testing::BlockFixture {
 protected:
  // A dead reference, a duplicated anchor and a page without anchors.
  void broken_wiki() {
    // The link sits on the third line of the file, after the heading and a blank line, which is
    // where the 3 in dead-ref-pages-a-md-3 and in the prompt's pages/a.md:3 comes from.
    page("pages/a.md", "# A ^b-aaaaaaaa\n\nsee [[old-page]] ^b-bbbbbbbb\n");
    write("pages/b.md", "copied ^b-aaaaaaaa\n");  // on disk only: the id is taken
    // This page gives the dead link a valid destination, so a model reply can propose it as the
    // suggested target.
    page("pages/new-page.md", "# New page ^b-cccccccc\n");
    page("pages/loose.md", "no anchor here\n");
  }

  // A helper that returns a value cannot use ASSERT, so a failed run is recorded with EXPECT and
  // an empty task is handed back. The calling test then goes on and fails its own checks instead
  // of reading a missing value.
  WikiWorkflowTask run(MaintenanceWorkflowRequest request = {}) {
    auto ran = run_maintenance(index(), request);
    EXPECT_TRUE(ran.ok()) << ran.error().display();
    return ran.ok() ? std::move(ran).value() : WikiWorkflowTask{};
  }

  // "<status> <message> <details>" of each event of the task.
  std::vector<std::string> events(const std::string& task_id) {
    std::vector<std::string> lines;
    auto listed = list_workflow_events(index(), task_id);
    EXPECT_TRUE(listed.ok());
    if (!listed.ok()) return lines;
    for (const WikiWorkflowEvent& event : *listed) {
      // Details are added only to messages that start with LLM. The "Maintenance plan ready" event
      // carries the whole plan as its details, which would swamp the expected strings, so the
      // first test compares that value separately.
      lines.push_back(
          std::string(to_text(event.status)) + " " + event.message +
          (event.details && event.message.starts_with("LLM") ? " " + event.details->dump() : ""));
    }
    return lines;
  }

  static std::vector<std::string> op_ids(const WikiWorkflowTask& task) {
    std::vector<std::string> ids;
    for (const WikiWorkflowOperation& op : task.plan.operations) ids.push_back(op.id);
    return ids;
  }

  // The order is part of the expectation: missing anchors, then duplicates, then dead references.
  // Ids are built from the subject, so pages/loose.md becomes pages-loose-md, and a dead reference
  // also carries its line number. Changing the text in broken_wiki() can therefore change these
  // ids.
  const std::vector<std::string> deterministic_ids = {
      "assign-anchors-pages-loose-md", "fix-duplicate-b-aaaaaaaa", "dead-ref-pages-a-md-3"};
};

TEST_F(MaintenanceRunTest, TheDeterministicTaskIsStoredWithTwoEvents) {
  broken_wiki();
  // Written behind the index's back: the run's rescan must see it.
  write("pages/late.md", "late text\n");
  auto created = create_maintenance_workflow(index(), {"keep it small", false, false});
  ASSERT_TRUE(created.ok()) << created.error().display();
  // Only the prefix and the total length are pinned, which leaves the 36 characters after the
  // prefix free to differ from run to run.
  EXPECT_TRUE(created->id.starts_with("wiki-maintenance-"));
  EXPECT_EQ(created->id.size(), std::string("wiki-maintenance-").size() + 36);
  EXPECT_EQ(created->title, "Wiki maintenance");
  EXPECT_EQ(created->kind, WikiWorkflowKind::Maintenance);
  EXPECT_EQ(created->status, WikiWorkflowStatus::AwaitingConfirmation);
  EXPECT_EQ(created->instructions, "keep it small");
  // The late page comes before the loose one, and both precede the duplicate and the dead
  // reference. Its presence shows that the plan was made from the files on disk, as write() alone
  // does not index a page.
  EXPECT_EQ(op_ids(*created), (std::vector<std::string>{
                                  "assign-anchors-pages-late-md", "assign-anchors-pages-loose-md",
                                  "fix-duplicate-b-aaaaaaaa", "dead-ref-pages-a-md-3"}));
  // Loading by id and comparing the plans checks that the plan survives being stored, not just
  // that the call returned it.
  auto stored = load_workflow_task(index(), created->id);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->plan, created->plan);
  EXPECT_EQ(events(created->id),
            (std::vector<std::string>{"planning Maintenance workflow created",
                                      "awaiting_confirmation Maintenance plan ready"}));
  auto listed = list_workflow_events(index(), created->id);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->at(1).details, workflow_plan_to_value(created->plan));
}

TEST_F(MaintenanceRunTest, WithoutAProviderTheDeterministicPlanStaysAndTheFailureIsRecorded) {
  broken_wiki();
  // No scripted model is installed in this test, so the model step has nothing to call. The task
  // must still end up awaiting confirmation, with the failure visible only as its last event.
  WikiWorkflowTask task = run({std::nullopt, false, true});
  EXPECT_EQ(task.status, WikiWorkflowStatus::AwaitingConfirmation);
  EXPECT_FALSE(task.auto_apply);
  EXPECT_EQ(op_ids(task), deterministic_ids);
  EXPECT_EQ(events(task.id).back(),
            "awaiting_confirmation LLM maintenance planner failed; using deterministic plan "
            "{\"error\":\"Wiki LLM provider not initialized\"}");
}

TEST_F(MaintenanceRunTest, EveryFailureOfTheModelStepKeepsTheDeterministicPlan) {
  broken_wiki();
  // Declared before the cases because one of the lambdas captures it by reference and runs later,
  // inside the loop.
  const std::string prose(1500, 'p');
  struct Case {
    std::string name;
    std::function<void(ScriptedLlm&)> script;
    std::string error;  // the recorded failure text, or its start
    // Set only for the prose reply, whose error continues with more text after the fixed start.
    // The next test checks how that text ends. Cases that omit this value compare the whole error.
    bool prefix_only = false;
  };
  // The cases fail at different depths: the request itself, finding JSON in the reply, a summary
  // made only of blanks, which counts as empty, and a well-formed plan that names a page path
  // outside the wiki. One bad path discards the whole plan, not just its recommendation.
  const std::vector<Case> cases = {
      {"provider error", [](ScriptedLlm& llm) { llm.fail("LLM request failed: timed out"); },
       "LLM request failed: timed out"},
      {"no JSON object", [&](ScriptedLlm& llm) { llm.reply(prose); },
       "invalid LLM maintenance plan JSON: ", true},
      {"empty summary", [](ScriptedLlm& llm) { llm.reply(R"({"summary":"  "})"); },
       "invalid LLM maintenance plan JSON: summary is empty; response={\"summary\":\"  \"}"},
      {"a source page outside the wiki",
       [](ScriptedLlm& llm) {
         llm.reply(R"({"summary":"s","recommendations":[{"issue_type":"orphan","title":"t",)"
                   R"("rationale":"r","source_page":"../../etc/passwd.md"}]})");
       },
       "other: invalid page path: ../../etc/passwd.md"},
  };
  // All cases share one wiki. The same deterministic ids can be expected each time only because
  // these runs leave its defects unrepaired, so a request that applies its plan would break the
  // later cases.
  for (const Case& c : cases) {
    ScriptedLlm& llm = ScriptedLlm::installed();
    c.script(llm);
    WikiWorkflowTask task = run();
    EXPECT_EQ(op_ids(task), deterministic_ids) << c.name;
    auto listed = list_workflow_events(index(), task.id);
    ASSERT_TRUE(listed.ok());
    const WikiWorkflowEvent& last = listed->back();
    EXPECT_EQ(last.message, "LLM maintenance planner failed; using deterministic plan") << c.name;
    // The details are optional, so their presence and the type of the error value are checked
    // before the next line dereferences and converts them.
    ASSERT_TRUE(last.details && (*last.details)["error"].is_string()) << c.name;
    const std::string error = (*last.details)["error"];
    if (c.prefix_only) {
      EXPECT_TRUE(error.starts_with(c.error)) << c.name << ": " << error;
    } else {
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
}

TEST_F(MaintenanceRunTest, AReplyWithoutJsonIsQuotedCutTo1200Characters) {
  broken_wiki();
  ScriptedLlm& llm = ScriptedLlm::installed();
  llm.reply(std::string(1500, 'p'));
  WikiWorkflowTask task = run();
  auto listed = list_workflow_events(index(), task.id);
  ASSERT_TRUE(listed.ok());
  const std::string error = (*listed->back().details)["error"];
  // Of the 1500 characters sent, the first 1200 are kept and the marker follows after a blank
  // line. Checking the end of the error leaves the wording before the quoted response open.
  EXPECT_TRUE(error.ends_with("; response=" + std::string(1200, 'p') + "\n\n[truncated]")) << error;
}

TEST_F(MaintenanceRunTest, TheModelsPlanFollowsTheAnchorRepairs) {
  broken_wiki();
  ScriptedLlm& llm = ScriptedLlm::installed();
  // The first recommendation repeats the page, line and target of the real dead reference and can
  // become a rewrite. The other two name no target and become general operations. The last two
  // arguments come back in the final event as agent_session_id and model_id.
  llm.reply(
      R"({"summary":"fix","recommendations":[)"
      R"({"issue_type":"dead_ref","title":"Fix","rationale":"renamed","source_page":"pages/a.md",)"
      R"("source_line":3,"target":"old-page","suggested_target":"[[pages/new-page]]",)"
      R"("confidence":0.95},)"
      R"({"issue_type":"organization","title":"Group","rationale":"many pages"},)"
      R"({"issue_type":"tag_cleanup","title":"Tags","rationale":"few tags"}]})",
      "cmpl-9", "model-y");
  WikiWorkflowTask task = run({"be careful", false, false});

  const std::vector<LlmRequest> requests = llm.requests();
  // Stops the test before requests[0] is read if no request was made, and also rules out a second
  // call to the model.
  ASSERT_EQ(requests.size(), 1u);
  const LlmRequest& request = requests[0];
  EXPECT_EQ(request.kind, LlmTaskKind::Maintenance);
  EXPECT_EQ(request.system_prompt,
            "You are a Wiki maintenance planner. Return strict JSON only, with no Markdown or "
            "explanation.");
  EXPECT_NE(request.user_prompt.find("\nUser instructions: be careful\n"), std::string::npos);
  // The prompt lists the dead reference by page, line, kind and target, which are the details a
  // recommendation has to quote back.
  EXPECT_NE(request.user_prompt.find("- pages/a.md:3 | kind=PageLink | target=old-page"),
            std::string::npos);

  // The two anchor repairs stay in front, while the deterministic dead-ref operation gives way to
  // the model's operations. Their numbers follow the recommendation list from 1 across both id
  // forms: rewrite-ref-1, maintenance-2, maintenance-3.
  EXPECT_EQ(op_ids(task), (std::vector<std::string>{"assign-anchors-pages-loose-md",
                                                    "fix-duplicate-b-aaaaaaaa", "llm-rewrite-ref-1",
                                                    "llm-maintenance-2", "llm-maintenance-3"}));
  // Index 2 is the rewrite, after the two repairs. The model wrote [[pages/new-page]], and the
  // payload holds the bare page name without the link brackets.
  EXPECT_EQ(task.plan.operations[2].payload["to"], "pages/new-page");
  EXPECT_EQ(task.status, WikiWorkflowStatus::AwaitingConfirmation);
  EXPECT_FALSE(task.auto_apply);
  EXPECT_EQ(events(task.id).back(),
            "awaiting_confirmation LLM maintenance plan ready {\"agent_session_id\":\"cmpl-9\","
            "\"ambiguous_links\":0,\"dead_refs\":1,\"duplicate_anchors\":1,\"model_id\":"
            "\"model-y\",\"recommendations\":3,\"unanchored_pages\":1}");
}

TEST_F(MaintenanceRunTest, AnAppliedRunLeavesTheWikiHealthyAndItsTaskUnmarkedForAutoApply) {
  broken_wiki();
  ScriptedLlm& llm = ScriptedLlm::installed();
  // This dead reference comes without a source page or line, so the target text alone has to lead
  // to the link in pages/a.md.
  llm.reply(R"({"summary":"fix","recommendations":[)"
            R"({"issue_type":"dead_ref","title":"Fix","rationale":"renamed","target":"old-page",)"
            R"("suggested_target":"[[pages/new-page]]","confidence":0.9},)"
            R"({"issue_type":"organization","title":"Group","rationale":"many pages"}]})");
  // The second field makes the run apply its plan at once, which is why the task ends as
  // Completed. The returned task still reports auto_apply as false.
  WikiWorkflowTask task = run({std::nullopt, true, false});
  EXPECT_EQ(task.status, WikiWorkflowStatus::Completed);
  EXPECT_FALSE(task.auto_apply);
  // The organization advice is the last operation and is skipped. The other three, the new
  // anchors, the duplicate fix and the rewrite, make up the applied count of 3.
  EXPECT_EQ(task.plan.operations.back().status, WikiWorkflowStepStatus::Skipped);
  EXPECT_EQ(task.report.applied, 3u);
  ASSERT_TRUE(task.report.health_after.has_value());
  EXPECT_TRUE(task.report.health_after->dead_refs.empty());
  EXPECT_TRUE(task.report.health_after->duplicate_anchors.empty());
  EXPECT_TRUE(task.report.health_after->unanchored_pages.empty());
  // Only the link text changes; the block's anchor must survive the rewrite, or references to that
  // block would break.
  EXPECT_NE(text("pages/a.md").find("see [[pages/new-page]] ^b-bbbbbbbb"), std::string::npos)
      << text("pages/a.md");
}

// Plans that try to write outside the wiki, to slip link or anchor syntax
// into a page, or to rewrite what the model was not shown: none becomes a
// rewrite, and applying the run changes no file.
TEST_F(MaintenanceRunTest, HostilePlansAreRefusedAndNothingIsWritten) {
  // Unlike broken_wiki(), every page here has its own anchor, so the dead link is the only defect.
  // No anchor repair touches the files, and any difference in them would come from the model's
  // plan.
  page("pages/a.md", "see [[old-page]] ^b-aaaaaaaa\n");
  page("pages/new-page.md", "# New ^b-bbbbbbbb\n");
  // Holds a working page link and a working block reference. Two of the replies try to redirect
  // these, although neither is a dead reference.
  page("pages/keep.md", "[[pages/new-page]] and ((b-bbbbbbbb)) ^b-cccccccc\n");
  const std::vector<std::string> files = {"pages/a.md", "pages/new-page.md", "pages/keep.md"};
  std::vector<std::string> before;
  for (const std::string& f : files) before.push_back(text(f));

  // Confidence is fixed at 1.0 so that a refusal cannot be put down to a low score.
  auto recommendation = [](const std::string& fields) {
    return R"({"summary":"s","recommendations":[{"issue_type":"dead_ref","title":"t",)"
           R"("rationale":"r","confidence":1.0,)" +
           fields + "}]}";
  };
  // One reply uses the raw string delimiter j because its text contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early. The \n in another stays two
  // characters here and turns into a line break only when the JSON is parsed.
  const std::vector<std::string> replies = {
      recommendation(R"("target":"old-page","suggested_target":"../../outside")"),
      recommendation(R"("target":"old-page","suggested_target":"/etc/passwd")"),
      recommendation(R"("target":"old-page","suggested_target":"[[pages/new-page]] [[evil]]")"),
      recommendation(R"("target":"old-page","suggested_target":"pages/new-page|alias")"),
      recommendation(R"("target":"old-page","suggested_target":"pages/new-page\n[[x]]")"),
      recommendation(R"j("target":"old-page","suggested_target":"((b-bbbbbbbb))")j"),
      recommendation(R"("target":"old-page","suggested_target":"evil ^b-bbbbbbbb")"),
      recommendation(R"("target":"pages/new-page","suggested_target":"pages/keep")"),
      recommendation(R"("target":"b-bbbbbbbb","suggested_target":"pages/keep")"),
      recommendation(R"("source_page":"../../etc/passwd.md","target":"old-page")"
                     R"(,"suggested_target":"pages/new-page")"),
  };
  for (const std::string& reply : replies) {
    ScriptedLlm::installed().reply(reply);
    WikiWorkflowTask task = run({std::nullopt, true, false});
    for (const WikiWorkflowOperation& op : task.plan.operations) {
      EXPECT_NE(op.action, "rewrite-ref") << reply;
    }
    // The snapshot is taken once, before the loop, so a write caused by one reply would also show
    // up under the replies after it.
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(text(files[i]), before[i]) << reply;
  }
}

}  // namespace
}  // namespace wiki
