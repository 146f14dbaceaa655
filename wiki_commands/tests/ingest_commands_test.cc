// The ingest commands in process, with a stand-in model in the provider
// slot: a usable model plan replaces the deterministic one; every failure
// of the model step is recorded as an event with its "error" and
// leaves the deterministic plan; application on request; argument errors.
#include "wiki_commands/ingest_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "run_command.h"
#include "support/index_fixture.h"
#include "support/scratch_dir.h"
#include "support/scripted_provider.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/workflow_store.h"

namespace wiki {
namespace {

using testing::ScriptedProvider;

// The heading equals the source_title in kValidReply, so the page name alone cannot tell which
// plan was applied; the operation ids can.
constexpr char kDocument[] = "# Attention Notes\n\nWe study self attention.\n";
// A source and one concept give a plan of exactly two operations. Their ids begin with "llm-",
// unlike the "source-summary" and "concept-seed" of the deterministic plan.
constexpr char kValidReply[] =
    "{\"source_title\":\"Attention Notes\",\"source_summary\":\"About attention.\","
    "\"concepts\":[{\"title\":\"Self Attention\",\"summary\":\"Weighs tokens.\"}]}";

// Hands the ingest command table to the shared fixture, so the tests call commands by name, and
// adds a document to ingest.
class IngestCommands : public testing::CommandFixture {
 protected:
  IngestCommands() : CommandFixture(ingest_command_entries()) {}

  void SetUp() override {
    // This override hides the base set-up, so it has to be called by hand, or the index the
    // commands run on would not be prepared.
    IndexFixture::SetUp();
    source_ = sources_.path() / "notes.md";
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before a command reads it.
    std::ofstream(source_, std::ios::binary) << kDocument;
  }

  // Keeps the order of the plan, and the tests compare it too: the source comes before its
  // concepts.
  std::vector<std::string> op_ids(const JsonValue& task) const {
    std::vector<std::string> ids;
    for (const JsonValue& op : task["plan"]["operations"]) ids.push_back(op["id"]);
    return ids;
  }
  std::vector<WikiWorkflowEvent> events(const std::string& task_id) const {
    auto listed = list_workflow_events(index(), task_id);
    // A failed read marks the test as failed but still gives an empty list, so the result is not
    // dereferenced without a value.
    EXPECT_TRUE(listed.ok());
    return listed.ok() ? *listed : std::vector<WikiWorkflowEvent>{};
  }

  // The documents to import lie in a scratch folder of their own; source_ is the one written by
  // SetUp.
  testing::ScratchDir sources_;
  std::filesystem::path source_;
};

TEST_F(IngestCommands, AUsableModelPlanReplacesTheDeterministicOne) {
  // The reply has to be in place before the command runs, since the command asks the model during
  // the run.
  ScriptedProvider::installed().reply(kValidReply);
  const JsonValue task = run_json("wiki_ingest", {{"sourcePath", source_.string()}});
  EXPECT_EQ(task["kind"], "ingest");
  EXPECT_EQ(task["status"], "awaiting_confirmation");
  EXPECT_EQ(task["auto_apply"], false);
  // The task stores null for absent instructions, while the prompt checked below carries an empty
  // text.
  EXPECT_TRUE(task["instructions"].is_null());
  EXPECT_EQ(op_ids(task), (std::vector<std::string>{"llm-source-summary", "llm-concept-1"}));
  std::vector<std::string> messages;
  for (const WikiWorkflowEvent& e : events(task["id"])) messages.push_back(e.message);
  // The deterministic plan is ready first and the model's plan comes after it, so there is already
  // a plan to keep when the model step fails.
  EXPECT_EQ(messages, (std::vector<std::string>{"Ingest workflow created", "Ingest plan ready",
                                                "LLM ingest plan ready"}));
  // wiki_ingest passes no instructions to the prompt.
  const std::vector<LlmRequest> sent = ScriptedProvider::installed().requests();
  // Must stop the test on a mismatch, because the next line reads the first request.
  ASSERT_EQ(sent.size(), 1u);
  // The line break right after the label is what proves the instructions empty; a single character
  // between them would break the match.
  EXPECT_NE(sent[0].user_prompt.find("User instructions: \n"), std::string::npos);
}

// Three ways to fail: the provider gives an error, the reply holds no JSON object, or the object
// does not pass the plan's checks. In all three the command itself succeeds and the task waits for
// confirmation.
TEST_F(IngestCommands, AFailedModelStepKeepsTheDeterministicPlan) {
  struct Case {
    std::string name;
    // A function, so that one row can script a failed request and another a reply that cannot be
    // used.
    std::function<void(ScriptedProvider&)> model;
    std::string error;
  };
  const Case cases[] = {
      {"provider error", [](ScriptedProvider& m) { m.fail("LLM request failed: timed out"); },
       "LLM request failed: timed out"},
      {"no JSON object", [](ScriptedProvider& m) { m.reply("Sorry."); },
       "invalid LLM ingest plan JSON: no JSON object found; response=Sorry."},
      {"failed checks", [](ScriptedProvider& m) { m.reply(R"({"source_title":"T"})"); },
       "invalid LLM ingest plan JSON: source_summary is empty; response={\"source_title\":\"T\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.model(ScriptedProvider::installed());
    // The null autoApply reads like an absent one, so the task is not applied.
    const JsonValue task = run_json(
        "wiki_ingest_start",
        {{"sourcePath", source_.string()}, {"instructions", "be brief"}, {"autoApply", nullptr}});
    EXPECT_EQ(task["status"], "awaiting_confirmation");
    EXPECT_EQ(task["instructions"], "be brief");
    EXPECT_EQ(op_ids(task), (std::vector<std::string>{"source-summary", "concept-seed"}));
    const std::vector<WikiWorkflowEvent> log = events(task["id"]);
    // The failure is the third event, after the created and the ready ones. The size is asserted
    // because log[2] is read next.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].message, "LLM ingest planner failed; using deterministic plan");
    EXPECT_EQ(log[2].status, WikiWorkflowStatus::AwaitingConfirmation);
    ASSERT_TRUE(log[2].details);
    // Compares the whole object, so a further key beside "error" would fail the test.
    EXPECT_EQ(*log[2].details, JsonValue({{"error", c.error}}));
  }
}

// Two runs in one wiki: the first applies the model's plan, the second the deterministic one after
// the provider fails.
TEST_F(IngestCommands, AutoApplyAppliesWhicheverPlanWasKept) {
  ScriptedProvider::installed().reply(kValidReply);
  const JsonValue applied =
      run_json("wiki_ingest_start", {{"sourcePath", source_.string()}, {"autoApply", true}});
  EXPECT_EQ(applied["status"], "completed");
  // The stored flag stays false: the run applied by itself.
  EXPECT_EQ(applied["auto_apply"], false);
  // One operation for the source page and one for the single concept, whose files are looked for
  // below.
  EXPECT_EQ(applied["report"]["applied"], 2);
  EXPECT_TRUE(std::filesystem::exists(path("concepts/self-attention.md")));
  EXPECT_TRUE(std::filesystem::exists(path("sources/attention-notes.md")));

  ScriptedProvider::installed().fail("LLM request failed: down");
  // A different heading gives this document page names of its own, so concepts/other-doc.md cannot
  // be left over from the first run.
  std::ofstream(sources_.path() / "other.md", std::ios::binary) << "# Other Doc\n\nText here.\n";
  const JsonValue fallback =
      run_json("wiki_ingest_start",
               {{"sourcePath", (sources_.path() / "other.md").string()}, {"autoApply", true}});
  EXPECT_EQ(fallback["status"], "completed");
  EXPECT_EQ(op_ids(fallback), (std::vector<std::string>{"source-summary", "concept-seed"}));
  EXPECT_TRUE(std::filesystem::exists(path("concepts/other-doc.md")));
}

TEST_F(IngestCommands, ArgumentsAndImportFailures) {
  // The model would give a usable plan, so a failure below comes from the arguments or the import
  // and not from the model step.
  ScriptedProvider::installed().reply(kValidReply);
  struct Case {
    std::string command;
    JsonValue arguments;
    std::string reply;
  };
  const Case cases[] = {
      {"wiki_ingest", JsonValue::object(),
       "error: invalid args `sourcePath` for command `wiki_ingest`: command wiki_ingest missing "
       "required key sourcePath"},
      {"wiki_ingest",
       {{"sourcePath", 5}},
       "error: invalid args `sourcePath` for command `wiki_ingest`: invalid type: integer `5`, "
       "expected a string"},
      {"wiki_ingest_start",
       {{"sourcePath", source_.string()}, {"autoApply", "yes"}},
       "error: invalid args `autoApply` for command `wiki_ingest_start`: invalid type: string "
       "\"yes\", expected a boolean"},
      {"wiki_ingest_start",
       {{"sourcePath", source_.string()}, {"instructions", 3}},
       "error: invalid args `instructions` for command `wiki_ingest_start`: invalid type: "
       "integer `3`, expected a string"},
      {"wiki_ingest_start",
       {{"sourcePath", "/nonexistent/file.md"}},
       "error: source not found: /nonexistent/file.md"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.command, c.arguments), c.reply) << c.arguments.dump();
  }
  // None of the refused calls may leave a task behind, not even the one whose arguments are well
  // formed but whose source does not exist. The limit of 50 is well above the number of calls
  // made.
  auto tasks = list_workflow_tasks(index(), 50);
  ASSERT_TRUE(tasks.ok());
  EXPECT_TRUE(tasks->empty());
}

}  // namespace
}  // namespace wiki
