// The model step of an ingest against a stand-in model in the provider
// slot: a usable reply replaces the stored plan and records its event;
// every failure is one text and leaves the stored task as it was.
#include "wiki_engine/assist/llm_ingest_planner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/index_fixture.h"
#include "support/scripted_provider.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/records/upsert_outcome.h"
#include "wiki_engine/store/workflow_store.h"

namespace wiki {
namespace {

using testing::ScriptedProvider;

// The object sits inside prose and a fenced block, so the tests that use this reply also need it
// to be found in free text. It names one source and one concept, which is why a plan made from it
// holds two operations.
constexpr char kValidReply[] =
    "Here you go:\n```json\n{\"source_title\":\"Attention Notes\",\"source_summary\":\"About "
    "attention.\",\"tags\":[\"ml\"],\"concepts\":[{\"title\":\"Self Attention\",\"summary\":"
    "\"Weighs tokens.\",\"confidence\":0.8}]}\n```";

// Gives each test two indexed pages and a stored task that awaits confirmation. The stored plan's
// summary, "deterministic", is the marker: tests read it back from the store to tell an untouched
// plan from a replaced one.
class IngestPlannerTest : public testing::IndexFixture {
 protected:
  void SetUp() override {
    IndexFixture::SetUp();
    ASSERT_TRUE(upsert_page(index(), write("raw/paper.md", kPaper)).ok());
    // This page shares the words "self attention" with the paper, so the prompt lists it as a
    // candidate. The event later counts one similar candidate, though raw/paper.md holds the same
    // words.
    ASSERT_TRUE(
        upsert_page(index(), write("concepts/other.md", "# Other\n\nself attention elsewhere\n"))
            .ok());
    task_.id = "wiki-ingest-t1";
    task_.status = WikiWorkflowStatus::AwaitingConfirmation;
    task_.title = "Ingest Attention Notes";
    task_.source_page = "raw/paper.md";
    task_.plan.summary = "deterministic";
    task_.created_at = task_.updated_at = 1;
    // The task must be in the store before planning, because the helpers below load it by id and
    // never look at task_ for the plan.
    ASSERT_TRUE(save_workflow_task(index(), task_).ok());
  }

  // Reads the summary back through the store, so it shows what was persisted and not what a call
  // returned. A failed load is recorded with EXPECT, since ASSERT cannot be used in a function
  // that returns a value, and then yields an empty text.
  std::string stored_plan_summary() {
    auto loaded = load_workflow_task(index(), task_.id);
    EXPECT_TRUE(loaded.ok());
    return loaded.ok() ? loaded->plan.summary : "";
  }

  // Lists the events stored under the task's id. A failed listing marks the test as failed and
  // yields an empty list, so a caller that expects no events still fails.
  std::vector<WikiWorkflowEvent> events() {
    auto listed = list_workflow_events(index(), task_.id);
    EXPECT_TRUE(listed.ok());
    return listed.ok() ? *listed : std::vector<WikiWorkflowEvent>{};
  }

  // Written to disk by SetUp and compared again as the tail of the prompt, so both sides must come
  // from this one constant.
  static constexpr char kPaper[] = "# Attention Notes\n\nWe study self attention.\n";
  WikiWorkflowTask task_;
};

TEST_F(IngestPlannerTest, AUsableReplyReplacesTheStoredPlan) {
  ScriptedProvider& model = ScriptedProvider::installed();
  model.reply(kValidReply);
  auto planned = plan_ingest_with_llm(index(), task_, "raw/paper.md", std::string("be brief"));
  ASSERT_TRUE(planned.ok()) << planned.error().display();

  EXPECT_EQ(planned->status, WikiWorkflowStatus::AwaitingConfirmation);
  EXPECT_FALSE(planned->auto_apply);
  // One operation for the source summary plus one for the single concept in the reply.
  ASSERT_EQ(planned->plan.operations.size(), 2u);
  EXPECT_EQ(planned->plan.operations[0].id, "llm-source-summary");
  // The page name comes from the model's title, not from the imported file: "Attention Notes"
  // becomes attention-notes under sources/.
  EXPECT_EQ(planned->plan.operations[0].payload["page"], "sources/attention-notes.md");
  EXPECT_EQ(planned->plan.operations[1].payload["meta"]["model_id"], "stand-in-model");
  // Comparing the stored summary with the returned one shows that the plan handed back is also the
  // plan that was saved.
  EXPECT_EQ(stored_plan_summary(), planned->plan.summary);

  const std::vector<WikiWorkflowEvent> log = events();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].message, "LLM ingest plan ready");
  EXPECT_EQ(log[0].status, WikiWorkflowStatus::AwaitingConfirmation);
  ASSERT_TRUE(log[0].details);
  // The details are compared as whole text with their keys in alphabetical order, so an added,
  // missing or renamed key fails here.
  EXPECT_EQ(to_json_text(*log[0].details),
            "{\"agent_session_id\":\"stand-in-1\",\"concepts\":1,\"model_id\":\"stand-in-model\","
            "\"similar_candidates\":1,\"source_page\":\"raw/paper.md\"}");

  const std::vector<LlmRequest> sent = model.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].system_prompt, kIngestSystemPrompt);
  EXPECT_EQ(sent[0].kind, LlmTaskKind::Ingest);
  // The three lines are searched as one piece, which fixes their order and that nothing stands
  // between them.
  EXPECT_NE(sent[0].user_prompt.find("Task title: Ingest Attention Notes\nSource page: "
                                     "raw/paper.md\nUser instructions: be brief\n"),
            std::string::npos);
  EXPECT_NE(sent[0].user_prompt.find("- concepts/other.md | kind=concept"), std::string::npos);
  // The page's Markdown comes last and unaltered, with its final newline. Any text added after it
  // would break this check.
  EXPECT_TRUE(sent[0].user_prompt.ends_with(std::string("Imported Markdown:\n") + kPaper));
}

TEST_F(IngestPlannerTest, EveryFailureIsOneTextAndTheStoredTaskStays) {
  struct Case {
    // The model's behaviour is a function because some cases script a reply and others a failure.
    // The error is the full display text, prefix included.
    std::string name;
    std::string page;
    std::function<void(ScriptedProvider&)> model;
    std::string error;
  };
  // 100 characters over the limit of 1200, so the expected message holds exactly 1200 of them
  // followed by the truncation mark.
  const std::string long_prose(1300, 'x');
  const Case cases[] = {
      {"provider error passes unchanged", "raw/paper.md",
       [](ScriptedProvider& m) { m.fail("LLM request returned 500 Internal Server Error: {}"); },
       "LLM request returned 500 Internal Server Error: {}"},
      {"prose without an object", "raw/paper.md", [](ScriptedProvider& m) { m.reply("I cannot."); },
       "invalid LLM ingest plan JSON: no JSON object found; response=I cannot."},
      {"the reply is cut to 1200 characters", "raw/paper.md",
       [&](ScriptedProvider& m) { m.reply(long_prose); },
       "invalid LLM ingest plan JSON: no JSON object found; response=" + std::string(1200, 'x') +
           "\n\n[truncated]"},
      {"failed checks", "raw/paper.md", [](ScriptedProvider& m) { m.reply("{}"); },
       "invalid LLM ingest plan JSON: source_title is empty; response={}"},
      {"a title that would be link syntax", "raw/paper.md",
       [](ScriptedProvider& m) {
         // This reply parses and has a title, a summary and a concept. It is refused by a separate
         // check on the title, so its message has no "invalid LLM ingest plan JSON" prefix.
         m.reply(
             R"({"source_title":"[[x]]","source_summary":"s","concepts":[{"title":"c","summary":"s"}]})");
       },
       "source title holds link syntax or control characters: [[x]]"},
      {"the page file is gone", "raw/missing.md", [](ScriptedProvider& m) { m.reply(kValidReply); },
       "No such file or directory (os error 2)"},
      {"a page path out of the root", "../outside.md",
       [](ScriptedProvider& m) { m.reply(kValidReply); },
       "other: invalid page path: ../outside.md"},
  };
  // All cases run on one fixture without a reset between them, so a case that changed the stored
  // task or left an event would also disturb the cases after it.
  for (const Case& c : cases) {
    ScriptedProvider& model = ScriptedProvider::installed();
    c.model(model);
    auto planned = plan_ingest_with_llm(index(), task_, c.page, std::nullopt);
    ASSERT_FALSE(planned.ok()) << c.name;
    EXPECT_EQ(planned.error().display(), c.error) << c.name;
    EXPECT_EQ(stored_plan_summary(), "deterministic") << c.name;
    EXPECT_TRUE(events().empty()) << c.name;
  }
}

TEST_F(IngestPlannerTest, AnEmptySlotIsAFailureOfItsOwn) {
  const auto probe = call_llm_provider({});
  // The slot cannot be emptied once filled, so this test can only run in a process where nothing
  // has filled it yet. A success, or an error with another text, means that a provider answered
  // the probe.
  if (probe.ok() || probe.error() != "Wiki LLM provider not initialized") {
    GTEST_SKIP() << "this process's provider slot is already filled";
  }
  auto planned = plan_ingest_with_llm(index(), task_, "raw/paper.md", std::nullopt);
  ASSERT_FALSE(planned.ok());
  EXPECT_EQ(planned.error().display(), "Wiki LLM provider not initialized");
  EXPECT_EQ(stored_plan_summary(), "deterministic");
}

}  // namespace
}  // namespace wiki
