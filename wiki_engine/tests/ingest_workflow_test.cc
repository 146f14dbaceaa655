// The deterministic ingest workflow: the plan made from a small imported
// page, the excerpt's rules, and the task created for a request with the
// events it starts with.
#include "wiki_engine/workflow/ingest_workflow.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "support/workflow_events.h"
#include "wiki_engine/json/reader.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/store/workflow_store.h"
#include "wiki_engine/workflow/apply_workflow.h"
#include "workflow/ingest_plan.h"

namespace wiki {
namespace {

using Texts = std::vector<std::string>;

// BlockFixture supplies index() and the helpers that write pages, read files and query the
// database. The workflow calls of a test share that index, so a task stored by one call can be
// loaded, listed or applied by the next.
class IngestWorkflow : public testing::BlockFixture {
 protected:
  // A failure is recorded with EXPECT because ASSERT cannot be used in a function that returns a
  // value. The caller then gets an empty task and runs on, so one failed creation can bring
  // further mismatches after it; the first message, with the displayed error, is the one to read.
  WikiWorkflowTask created(IngestWorkflowRequest request) {
    auto task = create_ingest_workflow(index(), std::move(request));
    EXPECT_TRUE(task.ok()) << task.error().display();
    return task.ok() ? *task : WikiWorkflowTask{};
  }

  // Gives one string per event, the status followed by the message, as in "planning Ingest
  // workflow created".
  Texts events(const std::string& id) const { return testing::event_lines(index(), id); }
};

// The plan is built straight from a hand-made task, without storing anything, so this test pins
// the exact wording and payloads alone. The page is indexed, therefore its heading "Annual Report"
// supplies the title and the file name annual-report.md, and the task's own title must leave no
// trace.
TEST_F(IngestWorkflow, ThePlanOfAnImportedPageProposesASourceEntryAndAConceptSeed) {
  page("raw/report.pdf.md", "# Annual Report\n\nsource:: raw/report.pdf\n\nGrowth was strong.\n");
  WikiWorkflowTask task;
  task.title = "Ingest ignored";
  task.source_page = "raw/report.pdf.md";
  const WikiWorkflowPlan plan = build_ingest_plan(index(), task);

  EXPECT_EQ(plan.summary,
            "Plan to organize raw/report.pdf.md into one source page and one concept seed. "
            "Agents may inspect and add more write-block operations in later workflow versions.");
  EXPECT_EQ(plan.warnings,
            Texts{"This deterministic plan is intentionally conservative; synthesized concept "
                  "detail should be reviewed or extended by an agent before approval."});
  // This has to be an ASSERT: the two references below index the vector and would be out of bounds
  // on a shorter plan.
  ASSERT_EQ(plan.operations.size(), 2u);
  const WikiWorkflowOperation& source = plan.operations[0];
  const WikiWorkflowOperation& concept_seed = plan.operations[1];
  EXPECT_EQ(source.id, "source-summary");
  EXPECT_EQ(source.title, "Create or extend sources/annual-report.md");
  EXPECT_EQ(source.description,
            "Create a source page entry grounded in the imported raw Markdown.");
  EXPECT_EQ(concept_seed.id, "concept-seed");
  EXPECT_EQ(concept_seed.title, "Create or extend concepts/annual-report.md");
  EXPECT_EQ(concept_seed.description,
            "Create a reusable concept seed that an agent can refine with more specific claims.");
  // A fresh step waits for confirmation and carries neither result nor error; those belong to a
  // step that has been run.
  for (const WikiWorkflowOperation& op : plan.operations) {
    EXPECT_EQ(op.action, "write-block");
    EXPECT_TRUE(op.requires_confirmation);
    EXPECT_EQ(op.status, WikiWorkflowStepStatus::Pending);
    EXPECT_FALSE(op.result);
    EXPECT_FALSE(op.error);
  }
  // The whole payload is compared as text, with keys in alphabetical order, so a field added to a
  // write-block operation changes this string too. The heading and its child both go to the
  // sources page and both name the raw page as source_doc. The link loses only the final ".md":
  // raw/report.pdf.md becomes [[raw/report.pdf]].
  EXPECT_EQ(
      to_json_text(source.payload),
      R"({"children":[{"children":[],"code_lang":null,"content":"Imported source: [[raw/report.pdf]]","dry_run":false,"expected_hash":null,"heading_level":null,"kind":"paragraph","media_path":null,"meta":{"agent_session_id":null,"clear_review_note":false,"confidence":1.0,"model_id":null,"review_note":null,"reviewed_at":null,"reviewed_by":null,"source":"direct_extract","source_doc":"raw/report.pdf.md","source_locator":"imported document","verification":"unreviewed"},"page":"sources/annual-report.md","parent":null,"position":{"type":"last"},"properties":[["source_doc","raw/report.pdf.md"],["source_locator","imported document"]]}],"code_lang":null,"content":"Annual Report","dry_run":false,"expected_hash":null,"heading_level":1,"kind":"heading","media_path":null,"meta":{"agent_session_id":null,"clear_review_note":false,"confidence":1.0,"model_id":null,"review_note":null,"reviewed_at":null,"reviewed_by":null,"source":"direct_extract","source_doc":"raw/report.pdf.md","source_locator":"document title","verification":"unreviewed"},"page":"sources/annual-report.md","parent":null,"position":{"type":"last"},"properties":[["source_doc","raw/report.pdf.md"],["status","imported"]]})");
  // The seed's text is the excerpt, a blank line and a link back to the sources page. The excerpt
  // joins the heading and the prose with a space and drops the "source::" line. Confidence 0.6 is
  // held as a 32-bit float, which prints as 0.6000000238418579 once widened to double. Unlike the
  // source entry, this one is marked llm_generated and draft.
  EXPECT_EQ(
      to_json_text(concept_seed.payload),
      R"({"children":[{"children":[],"code_lang":null,"content":"Annual Report Growth was strong.\n\nSupporting source: [[sources/annual-report]]","dry_run":false,"expected_hash":null,"heading_level":null,"kind":"paragraph","media_path":null,"meta":{"agent_session_id":null,"clear_review_note":false,"confidence":0.6000000238418579,"model_id":null,"review_note":null,"reviewed_at":null,"reviewed_by":null,"source":"llm_generated","source_doc":"raw/report.pdf.md","source_locator":"summary excerpt","verification":"unreviewed"},"page":"concepts/annual-report.md","parent":null,"position":{"type":"last"},"properties":[["source_doc","raw/report.pdf.md"],["source_locator","summary excerpt"]]}],"code_lang":null,"content":"Annual Report","dry_run":false,"expected_hash":null,"heading_level":1,"kind":"heading","media_path":null,"meta":{"agent_session_id":null,"clear_review_note":false,"confidence":0.6000000238418579,"model_id":null,"review_note":null,"reviewed_at":null,"reviewed_by":null,"source":"llm_generated","source_doc":"raw/report.pdf.md","source_locator":"document summary","verification":"unreviewed"},"page":"concepts/annual-report.md","parent":null,"position":{"type":"last"},"properties":[["source","[[sources/annual-report]]"],["status","draft"]]})");
}

// Without an indexed page there is no heading to read, so the title is the task title with its
// leading "Ingest " removed, as often as it occurs: "Ingest Ingest Twice" ends as twice.md. A
// title with nothing usable in a file name, such as "?!?", falls back to imported-source.md. Links
// drop repeated endings as well, so a.md.md is linked as [[a]].
TEST_F(IngestWorkflow, APageThatIsNotIndexedTakesItsTitleFromTheTask) {
  struct Case {
    std::string task_title;
    std::string source_page;
    std::string source_path;  // of the plan's first step
    std::string child_content;
  };
  const std::vector<Case> cases = {
      {"Ingest Weekly Review", "notes/Weekly Review.md", "sources/weekly-review.md",
       "Imported source: [[notes/Weekly Review]]"},
      {"Ingest Ingest Twice", "a.md.md", "sources/twice.md", "Imported source: [[a]]"},
      {"?!?", "x.md", "sources/imported-source.md", "Imported source: [[x]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task_title);
    WikiWorkflowTask task;
    task.title = c.task_title;
    task.source_page = c.source_page;
    const WikiWorkflowPlan plan = build_ingest_plan(index(), task);
    const JsonValue& source = plan.operations[0].payload;
    EXPECT_EQ(source["page"], c.source_path);
    EXPECT_EQ(source["children"][0]["content"], c.child_content);
    // Both pages share one file name. Dropping the 8 characters of "sources/" from
    // "sources/twice.md" leaves "twice.md", which gives "concepts/twice.md".
    const std::string concept_page = "concepts/" + c.source_path.substr(8);
    EXPECT_EQ(plan.operations[1].payload["page"], concept_page);
    // Links are written without the 3 characters of ".md", so the expected link target is
    // "sources/twice".
    const std::string stem = c.source_path.substr(0, c.source_path.size() - 3);
    EXPECT_EQ(to_json_text(plan.operations[1].payload["properties"][0]),
              "[\"source\",\"[[" + stem + "]]\"]");
    // No file: the fallback excerpt.
    EXPECT_EQ(
        plan.operations[1].payload["children"][0]["content"],
        "Imported content needs manual summarization.\n\nSupporting source: [[" + stem + "]]");
  }
}

// The length is tested after a line has been added, so the excerpt may run past 420 characters; a
// separate cut at 500 bounds a single long line.
TEST_F(IngestWorkflow, TheExcerptKeepsProseAndStopsPast420Characters) {
  const std::string short_line(50, 'w');
  std::string many_lines;
  for (int i = 0; i < 20; ++i) many_lines += short_line + "\n";
  // Nine lines of 50 with their eight spaces make 458: the ninth stops it.
  std::string nine;
  // Eight lines with seven spaces make 407, still under 420, so a ninth is taken. The separator
  // goes before every line but the first, which leaves no space at the end.
  for (int i = 0; i < 9; ++i) nine += (i ? " " : "") + short_line;
  const std::string long_line(2000, 'x');
  struct Case {
    std::string text;
    std::string excerpt;
  };
  // Rules, blank lines and the source, method and format properties are dropped, but other front
  // matter stays: "title: Front" is kept as prose. Heading marks are removed and lines trimmed,
  // carriage returns included. A bare "#" becomes an empty piece that still gets its separator,
  // hence the two spaces in "A  b". When nothing is left, as with "###", the fallback sentence is
  // used. The accented cases check that multi-byte characters come through whole.
  const std::vector<Case> cases = {
      {"", "Imported content needs manual summarization."},
      {"---\n\n   \nsource:: a\nmethod:: b\nformat:: c\n",
       "Imported content needs manual summarization."},
      {"###\n", "Imported content needs manual summarization."},
      {"---\ntitle: Front\nsource:: kept out\n---\n## Head \r\nbody\r\n", "title: Front Head body"},
      {"# A\n#\nb\n", "A  b"},
      {many_lines, nine},
      {long_line, std::string(500, 'x')},
      {std::string(600, 'e') + "\xC3\xA9", std::string(500, 'e')},
      {"\xC3\xA9t\xC3\xA9\n", "\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    // The label is cut to 60 bytes so that a failure on the 2000-character line stays readable.
    EXPECT_EQ(ingest_excerpt(c.text), c.excerpt) << c.text.substr(0, 60);
  }
}

// Follows one task through its life: created, read back from the store, listed by its events and
// then applied. The order matters, because applying changes the status and adds to the events
// checked before it.
TEST_F(IngestWorkflow, ATaskIsStoredWithItsPlanAndTheTwoPlanningEvents) {
  page("raw/a.md", "# Alpha\n\nText.\n");
  IngestWorkflowRequest request;
  // The source path is only recorded on the task. The page to work on comes from page_id in the
  // import, and that page also names the task, ahead of the path.
  request.source_path = "/home/u/a.md";
  request.instructions = "keep it short";
  request.import = parse_json(R"({"page_id":"raw/a.md","title_guess":"Alpha"})").value();
  const WikiWorkflowTask task = created(request);

  // The id is a prefix and a version 4 UUID: the third group starts with 4 and the fourth with 8,
  // 9, a or b. FullMatch anchors both ends, so extra characters fail.
  EXPECT_TRUE(RE2::FullMatch(
      task.id, "wiki-ingest-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))
      << task.id;
  EXPECT_EQ(task.status, WikiWorkflowStatus::AwaitingConfirmation);
  EXPECT_EQ(task.title, "Ingest raw/a.md");
  EXPECT_EQ(task.source_path, "/home/u/a.md");
  EXPECT_EQ(task.source_page, "raw/a.md");
  EXPECT_EQ(task.instructions, "keep it short");
  EXPECT_FALSE(task.auto_apply);
  EXPECT_EQ(task.plan.operations.size(), 2u);
  // Without auto_apply the plan has only been made, so the report is still at zero.
  EXPECT_EQ(task.report.applied, 0u);

  // Reading the task back shows that the plan and the status reached the store and are not just in
  // the returned object.
  auto loaded = load_workflow_task(index(), task.id);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->plan, task.plan);
  EXPECT_EQ(loaded->status, WikiWorkflowStatus::AwaitingConfirmation);
  auto listed = list_workflow_events(index(), task.id);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].message, "Ingest workflow created");
  EXPECT_EQ((*listed)[0].status, WikiWorkflowStatus::Planning);
  // The first event keeps the import value as its details and the second keeps the plan, so the
  // history shows both what came in and what was proposed.
  EXPECT_EQ(to_json_text(*(*listed)[0].details), R"({"page_id":"raw/a.md","title_guess":"Alpha"})");
  EXPECT_EQ((*listed)[1].message, "Ingest plan ready");
  EXPECT_EQ((*listed)[1].status, WikiWorkflowStatus::AwaitingConfirmation);
  EXPECT_EQ(*(*listed)[1].details, workflow_plan_to_value(task.plan));

  // Applied on request: the concept and source pages are written and indexed.
  auto applied = apply_workflow(index(), task.id);
  ASSERT_TRUE(applied.ok()) << applied.error().display();
  EXPECT_EQ(applied->status, WikiWorkflowStatus::Completed);
  // The concept page is listed first although the source entry is the first step, so this list
  // must not be read as the order of writing.
  EXPECT_EQ(applied->report.pages_changed, (Texts{"concepts/alpha.md", "sources/alpha.md"}));
  // Block ids are generated on writing, so the helper replaces them with NEW1 and NEW2 before the
  // text is compared. Each property becomes a "key:: value" line after its block.
  EXPECT_EQ(with_new_ids_named(text("sources/alpha.md")),
            "# Alpha ^b-NEW1\n\nsource_doc:: raw/a.md\n\nstatus:: imported\n\n"
            "Imported source: [[raw/a]] ^b-NEW2\n\nsource_doc:: raw/a.md\n\n"
            "source_locator:: imported document\n");
  // The excerpt and its link are two paragraphs under the heading.
  EXPECT_EQ(value("SELECT count(*) FROM blocks WHERE page_id = 'concepts/alpha.md'"), "3");
  // The confidence is compared with a tolerance because the stored float differs from 0.6 by about
  // 2.4e-8. SQLite gives 1 for a true comparison, which is the number at the end of the expected
  // string.
  EXPECT_EQ(
      value("SELECT source || ' ' || (abs(confidence - 0.6) < 1e-6) FROM block_meta JOIN blocks ON "
            "blocks.id = block_meta.block_id WHERE blocks.page_id = 'concepts/alpha.md' "
            "AND blocks.kind = 'heading'"),
      "llm_generated 1");
}

// Two choices are checked together. The page is the request's source_page unless blank, then the
// import's page_id, then its extracted_path. The title is "Ingest " followed by the request's
// title, else the chosen page, else the source path, else "source".
TEST_F(IngestWorkflow, TheSourcePageComesFromTheRequestThenTheImport) {
  struct Case {
    const char* name;
    std::optional<std::string> source_page;
    std::optional<std::string> import;
    std::optional<std::string> title;
    std::optional<std::string> source_path;
    std::optional<std::string> chosen;
    std::string task_title;
  };
  // The presence of a key decides, not its worth: a page_id that is null or a number still blocks
  // extracted_path, and an empty title still wins and gives "Ingest ". Blankness is tested on the
  // trimmed page, but the page is kept as given, so " p.md" keeps its space.
  const std::vector<Case> cases = {
      {"nothing", {}, {}, {}, {}, {}, "Ingest source"},
      {"source path only", {}, {}, {}, "/d/x.pdf", {}, "Ingest /d/x.pdf"},
      {"title wins", "p.md", {}, "", "/d/x.pdf", "p.md", "Ingest "},
      {"blank page gives way",
       "  ",
       R"({"page_id":"raw/i.md"})",
       {},
       {},
       "raw/i.md",
       "Ingest raw/i.md"},
      {"null page id",
       {},
       R"({"page_id":null,"extracted_path":"raw/e.md"})",
       {},
       {},
       {},
       "Ingest source"},
      {"page id not a string",
       {},
       R"({"page_id":3,"extracted_path":"raw/e.md"})",
       {},
       {},
       {},
       "Ingest source"},
      {"no page id", {}, R"({"extracted_path":"raw/e.md"})", {}, {}, "raw/e.md", "Ingest raw/e.md"},
      {"untrimmed", " p.md", {}, {}, {}, " p.md", "Ingest  p.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IngestWorkflowRequest request;
    request.source_page = c.source_page;
    // The import stays unset when the case has none, which is different from passing a JSON null.
    if (c.import) request.import = parse_json(*c.import).value();
    request.title = c.title;
    request.source_path = c.source_path;
    const WikiWorkflowTask task = created(request);
    EXPECT_EQ(task.source_page, c.chosen);
    EXPECT_EQ(task.title, c.task_title);
    // With no page to read, the plan shrinks to one inspection step and a warning, and creation
    // still succeeds.
    if (!c.chosen) {
      ASSERT_EQ(task.plan.operations.size(), 1u);
      EXPECT_EQ(task.plan.operations[0].id, "inspect-source");
      EXPECT_EQ(task.plan.warnings, Texts{"No source_page is available."});
    }
  }
}

// create_ingest_workflow is called directly because created() would report the expected error as a
// failure. One page climbs out of the root and the other lacks the Markdown ending.
TEST_F(IngestWorkflow, AnInvalidSourcePageStoresNothing) {
  for (const char* page : {"../up.md", "notes.txt"}) {
    IngestWorkflowRequest request;
    request.source_page = page;
    auto task = create_ingest_workflow(index(), request);
    ASSERT_FALSE(task.ok());
    EXPECT_EQ(task.error().display(),
              std::string(page[0] == '.' ? "other: invalid page path: "
                                         : "other: page must be a markdown file: ") +
                  page);
  }
  // Counted after both attempts, so a row left by either one would show.
  EXPECT_EQ(value("SELECT count(*) FROM wiki_workflow_tasks"), "0");
}

// Only a source path is given, so the plan holds just the inspection step. That step is skipped,
// not applied, and the task still ends as completed. The returned task is the one after applying,
// as the step's status shows.
TEST_F(IngestWorkflow, AutoApplyAnswersWithTheAppliedTask) {
  IngestWorkflowRequest request;
  request.source_path = "/d/scan.png";
  request.auto_apply = true;
  const WikiWorkflowTask task = created(request);
  EXPECT_EQ(task.status, WikiWorkflowStatus::Completed);
  EXPECT_TRUE(task.auto_apply);
  EXPECT_EQ(task.report.skipped, 1u);
  EXPECT_EQ(task.report.applied, 0u);
  EXPECT_EQ(task.plan.operations[0].status, WikiWorkflowStepStatus::Skipped);
  // With auto_apply the "Ingest plan ready" event already has the status applying, so the task
  // does not pass through awaiting confirmation.
  EXPECT_EQ(events(task.id),
            (Texts{"planning Ingest workflow created", "applying Ingest plan ready",
                   "applying Workflow apply started", "verifying Workflow verification started",
                   "completed Workflow completed"}));
}

}  // namespace
}  // namespace wiki
