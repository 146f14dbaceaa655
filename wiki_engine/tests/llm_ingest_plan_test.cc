// The model's ingest plan as workflow steps: the source entry, the three
// shapes of a concept step (new page, under the top heading of a known
// page, new section of a known page), the texts built from claims and
// tags, the provenance of every block, and the model texts kept as data.
#include "assist/llm_ingest_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assist/model_text.h"

namespace wiki {
namespace {

// Leaves page, action, claims, tags and confidence at their defaults, so a test sets just the
// fields it is about. Summary. is a visible default; a concept without a summary needs an explicit
// empty string.
LlmIngestConcept concept_named(std::string title, std::string summary = "Summary.") {
  LlmIngestConcept c;
  c.title = std::move(title);
  c.summary = std::move(summary);
  return c;
}

LlmIngestPlan plan_of(std::vector<LlmIngestConcept> concepts, std::vector<std::string> tags = {}) {
  LlmIngestPlan plan;
  plan.source_title = "Attention Is All You Need";
  plan.source_summary = "A paper about attention.";
  plan.tags = std::move(tags);
  plan.concepts = std::move(concepts);
  return plan;
}

// first_heading is the id of the block under which new text goes. Left empty, the page counts as
// having no heading, and a concept for it gets a section of its own.
PageSummary concept_page(std::string id, std::optional<std::string> first_heading = std::nullopt) {
  return PageSummary{std::move(id), "Title", "concept", "excerpt", std::move(first_heading)};
}

// Runs the conversion with a fixed document path and session id. Passing nullopt as the model
// differs from leaving it out, which gives gpt-x.
WikiWorkflowPlan convert(const LlmIngestPlan& plan, const IngestContext& context = {},
                         std::optional<std::string> model = std::string("gpt-x")) {
  auto converted =
      plan_from_llm_ingest("raw/paper.md", plan, context, std::string("cmpl-1"), model);
  // ASSERT macros cannot be used in a function that returns a value, so a failure is recorded here
  // and an empty plan goes back. The caller's size check, where it has one, then stops the test
  // before operations are indexed.
  EXPECT_TRUE(converted.ok()) << converted.error();
  return converted.ok() ? std::move(converted).value() : WikiWorkflowPlan{};
}

// Properties are stored as an array of two-element arrays, not as an object. Copying them in order
// lets the tests check the sequence as well as the contents, and a repeated key would stay
// visible.
std::vector<std::pair<std::string, std::string>> properties(const JsonValue& block) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const JsonValue& pair : block["properties"]) out.emplace_back(pair[0], pair[1]);
  return out;
}

using Props = std::vector<std::pair<std::string, std::string>>;

// The source step comes first and the concept steps follow in input order, so concept n sits at
// index n with the id llm-concept-n. The default context is empty, so both concepts become new
// pages and the summary reports 0 candidates.
TEST(PlanFromLlmIngest, SourceEntryThenOneStepPerConcept) {
  const WikiWorkflowPlan plan =
      convert(plan_of({concept_named("Self-Attention"), concept_named("Transformer")}));
  ASSERT_EQ(plan.operations.size(), 3u);
  const WikiWorkflowOperation& source = plan.operations[0];
  EXPECT_EQ(source.id, "llm-source-summary");
  EXPECT_EQ(source.action, "write-block");
  EXPECT_EQ(source.title, "Create or extend sources/attention-is-all-you-need.md");
  EXPECT_EQ(source.description,
            "Create a source page entry grounded in the imported raw Markdown.");
  EXPECT_TRUE(source.requires_confirmation);
  EXPECT_EQ(source.status, WikiWorkflowStepStatus::Pending);
  EXPECT_FALSE(source.result);

  const JsonValue& heading = source.payload;
  EXPECT_EQ(heading["page"], "sources/attention-is-all-you-need.md");
  EXPECT_EQ(heading["kind"], "heading");
  EXPECT_EQ(heading["heading_level"], 1);
  EXPECT_EQ(heading["content"], "Attention Is All You Need");
  EXPECT_EQ(heading["position"], JsonValue({{"type", "last"}}));
  EXPECT_TRUE(heading["parent"].is_null());
  EXPECT_TRUE(heading["expected_hash"].is_null());
  EXPECT_EQ(heading["dry_run"], false);
  EXPECT_EQ(properties(heading),
            (Props{{"source_doc", "raw/paper.md"}, {"status", "llm-planned"}}));
  const JsonValue meta = heading["meta"];
  EXPECT_EQ(meta["source"], "llm_generated");
  EXPECT_EQ(meta["source_doc"], "raw/paper.md");
  EXPECT_EQ(meta["source_locator"], "LLM source title");
  EXPECT_EQ(meta["model_id"], "gpt-x");
  EXPECT_EQ(meta["agent_session_id"], "cmpl-1");
  // The confidence starts as a float and is widened, giving about 0.699999988, so a comparison
  // with the double 0.7 would fail.
  EXPECT_EQ(meta["confidence"].get<double>(), static_cast<double>(0.7f));
  EXPECT_EQ(meta["verification"], "unreviewed");
  EXPECT_EQ(meta["clear_review_note"], false);
  EXPECT_TRUE(meta["review_note"].is_null());

  ASSERT_EQ(heading["children"].size(), 1u);
  const JsonValue& child = heading["children"][0];
  EXPECT_EQ(child["kind"], "paragraph");
  EXPECT_TRUE(child["heading_level"].is_null());
  EXPECT_EQ(child["content"],
            "A paper about attention.\n\nRelated concepts: [[concepts/self-attention]], "
            "[[concepts/transformer]]");
  EXPECT_EQ(properties(child),
            (Props{{"source_doc", "raw/paper.md"}, {"source_locator", "LLM source summary"}}));
  EXPECT_EQ(child["meta"]["source_locator"], "LLM source summary");

  EXPECT_EQ(plan.operations[1].id, "llm-concept-1");
  EXPECT_EQ(plan.operations[1].payload["page"], "concepts/self-attention.md");
  EXPECT_EQ(plan.operations[2].id, "llm-concept-2");
  EXPECT_EQ(plan.operations[2].payload["page"], "concepts/transformer.md");
  EXPECT_EQ(plan.summary,
            "LLM extracted 2 concepts from raw/paper.md using 0 similar candidates. Review the "
            "generated source and concept operations before applying.");
  EXPECT_EQ(plan.warnings,
            std::vector<std::string>{
                "LLM-generated concept extraction should be reviewed before approval."});
}

// The shape follows from two questions: is the page in concept_pages, and does its entry carry a
// first heading. An unknown page gives a level 1 heading with a paragraph, a page with a heading
// gives one paragraph below that heading, and a page without one gives a level 2 section.
TEST(PlanFromLlmIngest, TheThreeShapesOfAConceptStep) {
  LlmIngestConcept fresh = concept_named("Fresh Idea");
  LlmIngestConcept under_heading = concept_named("Transformer");
  under_heading.existing_page = "concepts/transformer";  // ".md" is added
  LlmIngestConcept new_section = concept_named("Ignored Title");
  new_section.existing_page = "concepts/flat.md";
  new_section.action = "link_existing";
  IngestContext context;
  context.concept_pages = {concept_page("concepts/transformer.md", "b-headAAAA"),
                           concept_page("concepts/flat.md")};
  context.similar_candidates.resize(3);
  const WikiWorkflowPlan plan = convert(plan_of({fresh, under_heading, new_section}), context);
  ASSERT_EQ(plan.operations.size(), 4u);
  EXPECT_NE(plan.summary.find("using 3 similar candidates"), std::string::npos);

  const WikiWorkflowOperation& created = plan.operations[1];
  EXPECT_EQ(created.title, "Create or extend concepts/fresh-idea.md");
  EXPECT_EQ(created.description,
            "Create a reusable concept seed that an agent can refine with more specific claims.");
  EXPECT_EQ(created.payload["kind"], "heading");
  EXPECT_EQ(created.payload["heading_level"], 1);
  EXPECT_EQ(created.payload["content"], "Fresh Idea");
  EXPECT_EQ(properties(created.payload), (Props{{"source", "[[sources/attention-is-all-you-need]]"},
                                                {"status", "llm-draft"},
                                                {"ingest_action", "create"}}));
  EXPECT_EQ(created.payload["children"][0]["content"],
            "Summary.\n\nSupporting source: [[sources/attention-is-all-you-need]]");
  EXPECT_EQ(properties(created.payload["children"][0]),
            (Props{{"source_doc", "raw/paper.md"}, {"source_locator", "LLM concept extraction"}}));

  // This step has no heading block of its own, so its paragraph carries the properties that the
  // other shapes split between heading and child.
  const WikiWorkflowOperation& extended = plan.operations[2];
  EXPECT_EQ(extended.title, "Extend existing concepts/transformer.md");
  EXPECT_EQ(extended.description,
            "Add source-grounded notes to an existing concept instead of creating a duplicate.");
  EXPECT_EQ(extended.payload["page"], "concepts/transformer.md");
  EXPECT_EQ(extended.payload["kind"], "paragraph");
  EXPECT_EQ(extended.payload["parent"], "b-headAAAA");
  EXPECT_TRUE(extended.payload["children"].empty());
  EXPECT_EQ(properties(extended.payload),
            (Props{{"source", "[[sources/attention-is-all-you-need]]"},
                   {"status", "llm-extended"},
                   {"ingest_action", "extend_existing"},
                   {"source_doc", "raw/paper.md"},
                   {"source_locator", "LLM concept extraction"}}));
  EXPECT_EQ(extended.payload["content"],
            "Summary.\n\nImported update for existing concept: [[raw/paper]]\n\nSupporting source: "
            "[[sources/attention-is-all-you-need]]");

  // The section is titled after the source; the concept's own title is not used for it. The text
  // goes into the child paragraph.
  const WikiWorkflowOperation& section = plan.operations[3];
  EXPECT_EQ(section.title, "Extend existing concepts/flat.md");
  EXPECT_EQ(section.payload["kind"], "heading");
  EXPECT_EQ(section.payload["heading_level"], 2);
  EXPECT_EQ(section.payload["content"], "Imported update from Attention Is All You Need");
  // Index 2 relies on the order source, status, ingest_action. The action given by the model
  // replaces the default extend_existing without changing the shape of the step.
  EXPECT_EQ(properties(section.payload)[2],
            (std::pair<std::string, std::string>{"ingest_action", "link_existing"}));
  EXPECT_EQ(section.payload["children"][0]["kind"], "paragraph");

  // Related concepts name the pages the steps write.
  EXPECT_EQ(plan.operations[0].payload["children"][0]["content"],
            "A paper about attention.\n\nRelated concepts: [[concepts/fresh-idea]], "
            "[[concepts/transformer]], [[concepts/flat]]");
}

// A named page counts only if it is found in concept_pages after trimming and adding a missing
// .md. Otherwise the slug of the title decides, and that slug may itself hit a known page, as
// Transformer does. Case matters, so transformer.MD is not found and the step creates
// concepts/anything.md.
TEST(PlanFromLlmIngest, WhichPageAConceptNames) {
  IngestContext context;
  context.concept_pages = {concept_page("concepts/transformer.md")};
  struct Case {
    std::string title;
    std::optional<std::string> existing_page;
    // The action is a label and does not choose the page: Fresh with extend_existing still goes to
    // concepts/fresh.md. An absent action gets a default from the page lookup, while an empty one
    // is kept as empty.
    std::optional<std::string> action;
    std::string page;
    std::string ingest_action;
  };
  const Case cases[] = {
      {"Anything", " concepts/transformer ", std::nullopt, "concepts/transformer.md",
       "extend_existing"},
      {"Anything", "concepts/elsewhere.md", std::nullopt, "concepts/anything.md", "create"},
      {"Anything", "concepts/transformer.MD", std::nullopt, "concepts/anything.md", "create"},
      {"Transformer", std::nullopt, std::nullopt, "concepts/transformer.md", "extend_existing"},
      {"Transformer", std::nullopt, "", "concepts/transformer.md", ""},
      {"Fresh", std::nullopt, "extend_existing", "concepts/fresh.md", "extend_existing"},
  };
  for (const Case& c : cases) {
    // The trailing underscore is needed because concept is a keyword in C++20.
    LlmIngestConcept concept_ = concept_named(c.title);
    concept_.existing_page = c.existing_page;
    concept_.action = c.action;
    const WikiWorkflowPlan plan = convert(plan_of({concept_}), context);
    ASSERT_EQ(plan.operations.size(), 2u);
    const JsonValue& payload = plan.operations[1].payload;
    EXPECT_EQ(payload["page"], c.page) << c.title;
    // Without this flag the loop would pass silently if the property were missing.
    bool found = false;
    for (const auto& [key, value] : properties(payload)) {
      if (key == "ingest_action") {
        EXPECT_EQ(value, c.ingest_action) << c.title;
        found = true;
      }
    }
    EXPECT_TRUE(found) << c.title;
  }
}

TEST(PlanFromLlmIngest, ClaimsLocatorsConfidencesAndTags) {
  // An empty locator prints as imported document, and an absent confidence prints nothing. Values
  // are clamped to the range 0 to 1 and written with two decimals: 1.7 gives 1.00 and -3 gives
  // 0.00.
  EXPECT_EQ(render_claims({{"X", "", std::nullopt},
                           {"Y", "line 4", 0.85f},
                           {"Z", "p. 2", 1.7f},
                           {"W", "q", -3.0f}}),
            "- X (imported document)\n- Y (line 4, confidence 0.85)\n"
            "- Z (p. 2, confidence 1.00)\n- W (q, confidence 0.00)");

  LlmIngestConcept claimed = concept_named("With Claims", "");
  // The first claim supplies the locator for the concept's blocks. It is trimmed to section 3
  // there, but the claim line prints it with its spaces.
  claimed.claims = {{"Attention weighs tokens.", " section 3 ", 0.9f}, {"More.", "", std::nullopt}};
  claimed.confidence = -0.2f;
  claimed.tags = {"x", "y"};
  LlmIngestConcept bare = concept_named("Bare");
  bare.confidence = 0.4f;
  const WikiWorkflowPlan plan = convert(plan_of({claimed, bare}, {"y", "z"}));
  ASSERT_EQ(plan.operations.size(), 3u);

  const JsonValue& heading = plan.operations[1].payload;
  const JsonValue& paragraph = heading["children"][0];
  // An empty summary leaves no blank paragraph in front of the claims. Tags are the concept's own,
  // then the plan's, with repeats dropped: x, y followed by y, z gives #x #y #z.
  EXPECT_EQ(paragraph["content"],
            "Claims:\n- Attention weighs tokens. ( section 3 , confidence 0.90)\n"
            "- More. (imported document)\n\nSupporting source: "
            "[[sources/attention-is-all-you-need]]\n\n#x #y #z");
  // Heading and paragraph carry the same provenance. The concept's confidence of -0.2 is clamped
  // to 0, and the 0.9 of its claim does not replace it.
  for (const JsonValue* block : {&heading, &paragraph}) {
    EXPECT_EQ((*block)["meta"]["source_locator"], "section 3");
    EXPECT_EQ((*block)["meta"]["confidence"].get<double>(), 0.0);
  }
  EXPECT_EQ(properties(paragraph)[1],
            (std::pair<std::string, std::string>{"source_locator", "section 3"}));

  const JsonValue& bare_paragraph = plan.operations[2].payload["children"][0];
  EXPECT_EQ(bare_paragraph["content"],
            "Summary.\n\nSupporting source: [[sources/attention-is-all-you-need]]\n\n#y #z");
  EXPECT_EQ(bare_paragraph["meta"]["source_locator"], "LLM concept extraction");
  EXPECT_EQ(bare_paragraph["meta"]["confidence"].get<double>(), static_cast<double>(0.4f));
  // The source entry takes only the plan's tags, so the concept's x is not among them.
  EXPECT_EQ(plan.operations[0].payload["children"][0]["content"],
            "A paper about attention.\n\nRelated concepts: [[concepts/with-claims]], "
            "[[concepts/bare]]\n\n#y #z");
  // Without a confidence a concept gets 0.65, widened as written.
  const WikiWorkflowPlan plain = convert(plan_of({concept_named("Plain")}));
  EXPECT_EQ(plain.operations[1].payload["meta"]["confidence"].get<double>(),
            static_cast<double>(0.65f));
}

// The model id local-fallback is what selects the other summary and warning.
TEST(PlanFromLlmIngest, LocalFallbackPlansSayWhereTheyCameFrom) {
  const WikiWorkflowPlan fallback =
      convert(plan_of({concept_named("Imported source")}), {}, std::string("local-fallback"));
  EXPECT_EQ(fallback.summary,
            "Local fallback generated 1 conservative concept seeds from raw/paper.md using 0 "
            "similar candidates. Configure an OpenAI-compatible LLM for richer extraction.");
  EXPECT_EQ(fallback.warnings,
            std::vector<std::string>{"Local fallback concept seeds are conservative and should "
                                     "be reviewed before approval."});
  // Without a model id the LLM wording is used and model_id is written as null.
  const WikiWorkflowPlan unnamed = convert(plan_of({concept_named("X")}), {}, std::nullopt);
  EXPECT_EQ(unnamed.summary.rfind("LLM extracted 1 concepts", 0), 0u);
  EXPECT_TRUE(unnamed.operations[0].payload["meta"]["model_id"].is_null());
}

// Body text is cleaned: a block id at the end of a line is cut off, and a line of the form key::
// value is dropped. A locator is flattened to one line instead, so its two lines join with a space
// and x:: y stays.
TEST(PlanFromLlmIngest, ModelTextsAreDataNotMarkup) {
  LlmIngestConcept sneaky =
      concept_named("Sneaky", "Real text ^b-AAAAAAAA\nstatus:: approved\nMore.");
  sneaky.claims = {{"Claim\nowner:: me", "loc\nx:: y", std::nullopt}};
  LlmIngestPlan plan = plan_of({sneaky});
  plan.source_summary = "Summary line ^b-BBBBBBBB\ntags:: secret";
  const WikiWorkflowPlan converted = convert(plan);
  EXPECT_EQ(converted.operations[0].payload["children"][0]["content"],
            "Summary line\n\nRelated concepts: [[concepts/sneaky]]");
  const JsonValue& paragraph = converted.operations[1].payload["children"][0];
  EXPECT_EQ(paragraph["content"],
            "Real text\nMore.\n\nClaims:\n- Claim (loc x:: y)\n\nSupporting source: "
            "[[sources/attention-is-all-you-need]]");
  EXPECT_EQ(paragraph["meta"]["source_locator"], "loc x:: y");

  // Titles get no such cleaning: link brackets, a bar, a block reference, a line break or a tab
  // makes the conversion fail, and the message repeats the title unchanged.
  for (const std::string bad :
       {"See [[Other]]", "a | b", "ref ((b-AAAAAAAA))", "Line\nbreak", "tab\there"}) {
    LlmIngestPlan titled = plan_of({concept_named("Fine")});
    titled.source_title = bad;
    auto refused = plan_from_llm_ingest("raw/paper.md", titled, {}, std::nullopt, std::nullopt);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error(), "source title holds link syntax or control characters: " + bad);

    // The bad title comes second, which shows that one refused concept refuses the whole plan even
    // when an acceptable one precedes it.
    LlmIngestPlan concept_titled = plan_of({concept_named("Fine"), concept_named(bad)});
    auto concept_refused =
        plan_from_llm_ingest("raw/paper.md", concept_titled, {}, std::nullopt, std::nullopt);
    ASSERT_FALSE(concept_refused.ok()) << bad;
    EXPECT_EQ(concept_refused.error(),
              "concept title holds link syntax or control characters: " + bad);
  }
}

}  // namespace
}  // namespace wiki
