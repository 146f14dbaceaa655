// The ingest commands end to end through `diduraziv call`, offline: the
// built-in local fallback plans the concept seeds, the task and its events
// are listed, application writes and indexes the pages, and the argument
// and import failures create no task.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"

namespace wiki::testing {
namespace {

namespace fs = std::filesystem;

// The heading names the source page, which ends up as sources/attention-notes.md. The two body
// sentences supply one concept each, so the number of seeds, plan steps and applied steps in the
// first test all depend on this text.
constexpr char kDocument[] =
    "# Attention Notes\n\nWe study self-attention here.\n\nTransformers use it.\n";

// Source documents live in a scratch directory of their own, so a page found in the wiki was put
// there by the command and not by the fixture.
class IngestCallTest : public CallWiki {
 protected:
  // The stream is a temporary and closes at the end of its statement, so the text is on disk
  // before the path reaches the command. Binary mode keeps the line ends as given.
  fs::path source(const std::string& name, const std::string& text) const {
    const fs::path p = sources_.path() / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // The whole output must parse as one JSON value. A test whose command may also log uses call()
  // directly instead.
  JsonValue json(const std::string& command, const JsonValue& arguments) const {
    return JsonValue::parse(ok(command, arguments.dump()));
  }
  // Ids come back in plan order, so comparing the result checks the sequence of the steps as well
  // as their presence.
  std::vector<std::string> op_ids(const JsonValue& task) const {
    std::vector<std::string> ids;
    for (const JsonValue& op : task["plan"]["operations"]) ids.push_back(op["id"]);
    return ids;
  }
  ScratchDir sources_;
};

TEST_F(IngestCallTest, TheLocalFallbackPlansAndTheTaskIsAppliedOnRequest) {
  const JsonValue task = json("wiki_ingest", {{"sourcePath", source("notes.md", kDocument)}});
  EXPECT_EQ(task["status"], "awaiting_confirmation");
  EXPECT_EQ(op_ids(task),
            (std::vector<std::string>{"llm-source-summary", "llm-concept-1", "llm-concept-2"}));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // text after "from " is left unchecked.
  EXPECT_EQ(task["plan"]["summary"].get<std::string>().rfind(
                "Local fallback generated 2 conservative concept seeds from ", 0),
            0u);
  // Step 0 is the source summary, so the concepts start at index 1. The plural "Transformers" in
  // the document gives the singular page name transformer.md.
  EXPECT_EQ(task["plan"]["operations"][1]["payload"]["page"], "concepts/self-attention.md");
  EXPECT_EQ(task["plan"]["operations"][2]["payload"]["page"], "concepts/transformer.md");

  const std::string id = task["id"];
  const JsonValue status = json("wiki_workflow_status", {{"taskId", id}});
  std::vector<std::string> messages;
  for (const JsonValue& e : status["events"]) messages.push_back(e["message"]);
  // Two plans are recorded for one ingest, first the plain one and then the one credited to the
  // model. The details read below belong to the latter, at index 2.
  EXPECT_EQ(messages, (std::vector<std::string>{"Ingest workflow created", "Ingest plan ready",
                                                "LLM ingest plan ready"}));
  const JsonValue& ready = status["events"][2]["details"];
  EXPECT_EQ(ready["model_id"], "local-fallback");
  EXPECT_EQ(ready["agent_session_id"], "standalone-local-fallback");
  // Concept seeds alone are counted here, so this is 2 while the plan has 3 steps.
  EXPECT_EQ(ready["concepts"], 2);
  EXPECT_EQ(ready["source_page"], task["source_page"]);

  const JsonValue applied = json("wiki_workflow_apply", {{"taskId", id}});
  EXPECT_EQ(applied["status"], "completed");
  // One source summary and two concept pages make 3.
  EXPECT_EQ(applied["report"]["applied"], 3);
  EXPECT_NE(read_file("concepts/self-attention.md").find("We study self-attention here."),
            std::string::npos);
  // The file is called notes.md, yet the page is attention-notes.md: its name follows the heading.
  EXPECT_NE(read_file("sources/attention-notes.md").find("# Attention Notes"), std::string::npos);
  // Indexed as well as written.
  EXPECT_EQ(json("wiki_get_page", {{"page", "concepts/transformer.md"}})["kind"], "concept");
  // Applying again changes nothing.
  const std::string before = read_file("concepts/transformer.md");
  // A completed task is accepted again and not refused. Comparing the page's full text would
  // reveal content appended or rewritten by the second run.
  EXPECT_EQ(json("wiki_workflow_apply", {{"taskId", id}})["status"], "completed");
  EXPECT_EQ(read_file("concepts/transformer.md"), before);
}

TEST_F(IngestCallTest, IngestStartKeepsInstructionsAndAppliesAtOnce) {
  const JsonValue task = json("wiki_ingest_start", {{"sourcePath", source("rag.md", "RAG notes\n")},
                                                    {"instructions", " keep it short "},
                                                    {"autoApply", true}});
  EXPECT_EQ(task["status"], "completed");
  // The surrounding spaces must survive, as instructions are stored untrimmed.
  EXPECT_EQ(task["instructions"], " keep it short ");
  EXPECT_EQ(task["auto_apply"], false);
  EXPECT_TRUE(fs::exists(file("concepts/retrieval-augmented-generation.md")));
  // Planning and applying in one call still leaves a single task in the list.
  EXPECT_EQ(json("wiki_workflow_list", JsonValue::object()).size(), 1u);
}

// The extracted page is written anchored; the planners read what it says,
// without its anchors: in titles, slugs, excerpts and the text the model
// is sent.
TEST_F(IngestCallTest, PlansTakeNoAnchorsFromTheImportedPage) {
  // Extraction may log that a converter failed, so only the answer is read.
  const Finished started =
      call("wiki_ingest_start",
           JsonValue{{"sourcePath",
                      source("report.txt", "Quarterly report\n\nRevenue grew in the north.\n")}}
               .dump());
  // Stop here on failure, as the output would not be a task to parse and the error text is more
  // useful.
  ASSERT_EQ(started.exit_code, 0) << started.err;
  const JsonValue task = JsonValue::parse(started.out);
  const JsonValue& source_entry = task["plan"]["operations"][0]["payload"];
  EXPECT_EQ(source_entry["page"], "sources/extracted-from-report-txt.md");
  EXPECT_EQ(source_entry["content"], "Extracted from report.txt");
  // The first plan, in the events, and the model's plan alike.
  const std::string id = task["id"];
  // The status is searched as one string, so an anchor in a nested title, path or excerpt is found
  // wherever it sits.
  const std::string status = json("wiki_workflow_status", {{"taskId", id}}).dump();
  // This shows that the page text did reach the plans. Without it the two absence checks below
  // would also pass on an empty status.
  EXPECT_NE(status.find("Revenue grew in the north."), std::string::npos) << status;
  EXPECT_EQ(status.find("^b-"), std::string::npos) << status;
  // An anchor turned into part of a slug loses its caret, so the form with hyphens is looked for
  // separately.
  EXPECT_EQ(status.find("-b-"), std::string::npos) << status;
}

TEST_F(IngestCallTest, WrongArgumentsAndMissingSourcesCreateNoTask) {
  struct Case {
    std::string command;
    std::string arguments;
    std::string message;
  };
  // The first three cases fail while the arguments are read, the last when the source is looked
  // up. In the third, x.md is never created by the test, yet the type error is what gets reported.
  const Case cases[] = {
      {"wiki_ingest", "{}",
       "invalid args `sourcePath` for command `wiki_ingest`: command wiki_ingest missing "
       "required key sourcePath"},
      {"wiki_ingest", R"({"sourcePath":["a"]})",
       "invalid args `sourcePath` for command `wiki_ingest`: invalid type: sequence, expected a "
       "string"},
      {"wiki_ingest_start", R"({"sourcePath":"x.md","autoApply":1})",
       "invalid args `autoApply` for command `wiki_ingest_start`: invalid type: integer `1`, "
       "expected a boolean"},
      {"wiki_ingest_start", R"({"sourcePath":"/nonexistent/x.md"})",
       "source not found: /nonexistent/x.md"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fails(c.command, c.arguments), c.message) << c.arguments;
  }
  // Checked once after the loop, so a task left behind by any of the cases would show.
  EXPECT_EQ(ok("wiki_workflow_list"), "[]");
}

}  // namespace
}  // namespace wiki::testing
