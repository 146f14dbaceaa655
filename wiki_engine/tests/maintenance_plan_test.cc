// The maintenance plans: the one made from the health report alone, the
// prompt that shows the model the wiki's findings, and the model's
// recommendations turned into steps, where nothing the model was not shown
// can become a rewrite.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "assist/maintenance_context.h"
#include "assist/maintenance_llm_plan.h"
#include "wiki_engine/json/codec.h"
#include "wiki_engine/workflow/maintenance_workflow.h"

namespace wiki {
namespace {

// Expected payloads are written as compact text with alphabetical keys, so whole objects can be
// compared as strings.
std::string json_of(const JsonValue& value) { return value.dump(); }

// Builds a page-link finding whose raw text is the target in double brackets, as it would stand in
// the page. Tests that need other raw text overwrite it afterwards.
DeadRef dead_ref(std::string page, uint32_t line, std::string target) {
  DeadRef ref;
  ref.src_block_id = "b-srcsrcsr";
  ref.src_page = std::move(page);
  ref.src_line = line;
  // Copied, not moved, because raw_text is still built from the target below.
  ref.target = target;
  ref.kind = RefKind::PageLink;
  ref.raw_text = "[[" + target + "]]";
  return ref;
}

Page page_named(std::string id) {
  Page page;
  page.id = id;
  page.title = "T " + id;
  return page;
}

// Flattens every operation into one line, in plan order, so that a single comparison covers the
// order, the count and all the fields of a plan. The parts are id, action, title, description,
// payload, confirmation flag and status.
std::vector<std::string> op_lines(const WikiWorkflowPlan& plan) {
  std::vector<std::string> lines;
  for (const WikiWorkflowOperation& op : plan.operations) {
    lines.push_back(fmt::format("{} | {} | {} | {} | {} | {} | {}", op.id, op.action, op.title,
                                op.description, json_of(op.payload), op.requires_confirmation,
                                to_text(op.status)));
  }
  return lines;
}

TEST(DeterministicMaintenancePlan, AHealthyWikiNeedsNothing) {
  WikiWorkflowPlan plan = build_maintenance_plan({});
  EXPECT_EQ(plan.summary, "No automatic maintenance operations are needed.");
  EXPECT_TRUE(plan.operations.empty());
  // The warning about manual links is present even when there is nothing to do.
  EXPECT_EQ(plan.warnings,
            std::vector<std::string>{"Dead and ambiguous refs are recorded as manual operations; "
                                     "the workflow will not guess replacement targets."});
}

// One finding of each kind, to fix both the order of the steps and the two treatments. Anchor
// repairs are pending and need confirmation; link findings become manual steps that are skipped
// from the start, with an empty payload, because no target is guessed.
TEST(DeterministicMaintenancePlan, AnchorsFirstThenManualStepsForLinks) {
  WikiHealthReport health;
  health.unanchored_pages = {page_named("notes/My Page.md")};
  health.duplicate_anchors = {{"b-ABCdefgh", {{"a.md", 1}, {"b.md", 4}}}};
  health.dead_refs = {dead_ref("pages/x.md", 3, "Nowhere")};
  AmbiguousLink link;
  link.src_page = "daily/d.md";
  link.src_line = 2;
  link.target = "alpha";
  link.candidates = {"a.md", "b.md"};
  health.ambiguous_links = {link};
  WikiWorkflowPlan plan = build_maintenance_plan(health);
  EXPECT_EQ(plan.summary, "Prepared 4 maintenance operations.");
  // Ids are lower-cased with separators turned into hyphens, so "notes/My Page.md" gives
  // notes-my-page-md, while titles and payloads keep the original spelling. A duplicate anchor
  // found in two places still makes one operation.
  EXPECT_EQ(op_lines(plan),
            (std::vector<std::string>{
                "assign-anchors-notes-my-page-md | assign-anchors | Assign anchors in notes/My "
                "Page.md | Add missing block anchors so future block references are stable. | "
                "{\"page\":\"notes/My Page.md\"} | true | pending",
                "fix-duplicate-b-abcdefgh | fix-duplicate-anchor | Fix duplicate anchor b-ABCdefgh "
                "| Preserve the first occurrence and regenerate duplicate anchors after it. | "
                "{\"anchor\":\"b-ABCdefgh\"} | true | pending",
                "dead-ref-pages-x-md-3 | manual | Resolve dead ref Nowhere | Source pages/x.md:3 "
                "contains [[Nowhere]]. Search for the intended target before rewriting. | {} | "
                "false | skipped",
                "ambiguous-link-daily-d-md-2 | manual | Disambiguate alpha | Source daily/d.md:2 "
                "has candidates: a.md, b.md | {} | false | skipped"}));
}

TEST(DeterministicMaintenancePlan, LinksAreCappedAtFiftyAnchorsAreNot) {
  WikiHealthReport health;
  // 70 findings of each kind exceed the link limit of 50, so the plan has 70 + 50 = 120
  // operations. The last being t49 shows that the first 50 dead refs are the ones kept.
  for (int i = 0; i < 70; ++i) {
    health.dead_refs.push_back(dead_ref("p.md", i + 1, fmt::format("t{}", i)));
    health.unanchored_pages.push_back(page_named(fmt::format("p{}.md", i)));
  }
  WikiWorkflowPlan plan = build_maintenance_plan(health);
  ASSERT_EQ(plan.operations.size(), 120u);
  EXPECT_EQ(plan.operations.back().title, "Resolve dead ref t49");
}

// A context as the prompt and the conversion see it.
MaintenanceContext small_context() {
  // This is all that the model counts as having been shown: old-page as a dead ref, alpha as an
  // ambiguous link, two pages, one tag and one duplicated block id. The conversion cases below
  // depend on these names, so changing one here can turn an expected rewrite into a review.
  MaintenanceContext context;
  context.health.dead_refs = {dead_ref("pages/a.md", 3, "old-page")};
  AmbiguousLink link;
  link.src_page = "pages/a.md";
  link.src_line = 5;
  link.target = "alpha";
  link.candidates = {"concepts/alpha.md", "pages/alpha.md"};
  link.raw_text = "[[alpha]]";
  context.health.ambiguous_links = {link};
  context.health.duplicate_anchors = {{"b-dupdupdu", {{"pages/a.md", 1}, {"pages/b.md", 2}}}};
  context.pages = {{"pages/new-page.md", "New page", "page", "first / second", std::nullopt},
                   {"pages/other.md", "Other", "page", "", std::nullopt}};
  context.tags = {"project"};
  return context;
}

// Checks the whole findings part of the prompt as one text, so that the order of sections, the
// separators and the blank lines are all fixed.
TEST(MaintenancePrompt, ListsEachKindOfFindingTheKnownPagesAndTags) {
  MaintenanceContext context = small_context();
  // The prompt lists one finding per line, so a newline inside the raw text becomes a space. The
  // carriage return is kept, which is why the expected line ends in \r\n.
  context.health.dead_refs[0].raw_text = "[[old\npage]]\r";
  Block flagged;
  flagged.id = "b-flagflag";
  flagged.page_id = "pages/a.md";
  flagged.src_line = 7;
  // The expected line reads "risky claim": the newline becomes a space and the outer blanks are
  // trimmed.
  flagged.content = "  risky\nclaim  ";
  flagged.meta = BlockMeta{};
  flagged.meta->verification = VerificationStatus::Flagged;
  Block rejected = flagged;
  rejected.id = "b-rejected";
  rejected.meta->verification = VerificationStatus::Rejected;
  Block bare = flagged;
  bare.id = "b-nometaaa";
  // A block without metadata is still listed and shows its verification as None, while the others
  // show Some(...).
  bare.meta.reset();
  context.health.flagged_blocks = {flagged};
  context.health.rejected_blocks = {rejected, bare};
  context.health.unanchored_pages = {page_named("pages/u.md")};
  // The parse error is set so that the optional last part of an unanchored page's line appears.
  context.health.unanchored_pages[0].parse_error = "bad yaml";

  WikiWorkflowTask task;
  task.title = "Wiki maintenance";
  const std::string prompt = build_maintenance_prompt(task, "fix links", context);
  const std::string expected_tail =
      "Task title: Wiki maintenance\n"
      "User instructions: fix links\n"
      "\n"
      "Wiki maintenance context:\n"
      "Health counts: dead_refs=1 ambiguous_links=1 duplicate_anchors=1 unanchored_pages=1 "
      "orphans=0 flagged_blocks=1 rejected_blocks=2\n"
      "\nDead refs:\n- pages/a.md:3 | kind=PageLink | target=old-page | raw=[[old page]]\r\n"
      "\nAmbiguous links:\n- pages/a.md:5 | target=alpha | candidates=concepts/alpha.md, "
      "pages/alpha.md | raw=[[alpha]]\n"
      "\nDuplicate anchors:\n- b-dupdupdu | locations=pages/a.md:1, pages/b.md:2\n"
      "\nUnanchored pages:\n- pages/u.md | title=T pages/u.md | parse_error=bad yaml\n"
      "\nReview-risk blocks:\n"
      "- b-flagflag | page=pages/a.md | line=7 | verification=Some(Flagged) | content=risky claim\n"
      "- b-rejected | page=pages/a.md | line=7 | verification=Some(Rejected) | content=risky "
      "claim\n"
      "- b-nometaaa | page=pages/a.md | line=7 | verification=None | content=risky claim\n"
      "\nKnown pages:\n- pages/new-page.md | kind=page | title=New page | summary=first / second\n"
      "- pages/other.md | kind=page | title=Other | summary=\n"
      "\nKnown tags:\n- project\n";
  // The tail is compared exactly, while the instructions before it are only sampled by the checks
  // that follow, so their wording can change elsewhere without touching this test.
  EXPECT_TRUE(prompt.ends_with(expected_tail)) << prompt;
  EXPECT_TRUE(prompt.starts_with(
      "Create a Wiki maintenance plan from the current index health report.\n\nRequirements:\n"));
  EXPECT_NE(prompt.find("- Use action \"manual\" unless the deterministic operation is "
                        "assign-anchors or fix-duplicate-anchor.\n"),
            std::string::npos);
  EXPECT_NE(prompt.find("JSON schema:\n{\n  \"summary\": \"brief maintenance summary\",\n"
                        "  \"recommendations\": [\n    {\n      \"issue_type\": \"dead_ref | "
                        "ambiguous_link | orphan | flagged_block | rejected_block | organization "
                        "| tag_cleanup | other\",\n"),
            std::string::npos);
  EXPECT_NE(prompt.find("      \"source_line\": 12,\n"), std::string::npos);
  // Joins the end of the schema to the start of the task lines, so nothing may be placed between
  // them.
  EXPECT_NE(prompt.find("      \"confidence\": 0.0\n    }\n  ]\n}\n\nTask title: "),
            std::string::npos);
}

// Empty sections keep their heading and show "- none" instead of vanishing. Absent instructions
// leave the label with its trailing space, which the expected text includes.
TEST(MaintenancePrompt, AnEmptyWikiShowsNoneInEverySection) {
  const std::string prompt = build_maintenance_prompt({}, std::nullopt, {});
  EXPECT_TRUE(prompt.ends_with(
      "User instructions: \n\nWiki maintenance context:\n"
      "Health counts: dead_refs=0 ambiguous_links=0 duplicate_anchors=0 unanchored_pages=0 "
      "orphans=0 flagged_blocks=0 rejected_blocks=0\n"
      "\nDead refs:\n- none\n\nAmbiguous links:\n- none\n\nDuplicate anchors:\n- none\n"
      "\nUnanchored pages:\n- none\n\nReview-risk blocks:\n- none\n\nKnown pages:\n- none\n"
      "\nKnown tags:\n- none\n"))
      << prompt;
}

// The counts line gives the full number of findings, while the lists below it are cut, so the
// model can learn that there are more than it sees.
TEST(MaintenancePrompt, LongListsShowTheirFirstEntriesAndCountAll) {
  MaintenanceContext context;
  Block flagged;
  flagged.meta = BlockMeta{};
  flagged.meta->verification = VerificationStatus::Flagged;
  Block rejected = flagged;
  rejected.meta->verification = VerificationStatus::Rejected;
  for (int i = 0; i < 100; ++i) {
    context.health.dead_refs.push_back(dead_ref("p.md", i, fmt::format("t{}", i)));
  }
  context.health.flagged_blocks.assign(30, flagged);
  context.health.rejected_blocks.assign(30, rejected);
  const std::string prompt = build_maintenance_prompt({}, std::nullopt, context);
  // Counts occurrences by moving one character past each match, so overlapping matches would be
  // counted too.
  auto count = [&](const std::string& needle) {
    size_t n = 0;
    for (size_t at = prompt.find(needle); at != std::string::npos; at = prompt.find(needle, at + 1))
      ++n;
    return n;
  };
  EXPECT_NE(prompt.find("dead_refs=100 "), std::string::npos);
  EXPECT_EQ(count("| kind=PageLink |"), 40u);
  // Flagged and rejected blocks share one section with room for 40 lines. The 30 flagged ones come
  // first, which leaves 10 places for the 30 rejected.
  EXPECT_EQ(count("verification=Some(Flagged)"), 30u);
  EXPECT_EQ(count("verification=Some(Rejected)"), 10u);

  // Long page summaries here and long raw texts on the next line push the prompt past its total
  // limit, which shows as a truncation mark at the very end. Only the first 40 dead refs are
  // lengthened, as the later ones are not listed.
  context.pages.assign(80, PageSummary{"p.md", "T", "page", std::string(900, 'e'), std::nullopt});
  for (int i = 0; i < 40; ++i) context.health.dead_refs[i].raw_text = std::string(1000, 'r');
  EXPECT_TRUE(build_maintenance_prompt({}, std::nullopt, context).ends_with("\n\n[truncated]"));
}

// The model's recommendation over small_context(), as the step it becomes.
struct ConversionCase {
  std::string name;
  LlmMaintenanceRecommendation rec;
  std::string expected;  // "<id> | <action> | <title> | <payload>"
};

// Sets only the fields that decide between a rewrite and a review. The title and rationale are
// fixed, and the source page and line stay unset, so they are null in the expected payloads.
LlmMaintenanceRecommendation rec(std::string issue, std::optional<std::string> target,
                                 std::optional<std::string> suggested,
                                 std::optional<float> confidence) {
  LlmMaintenanceRecommendation r;
  r.issue_type = std::move(issue);
  r.title = "t";
  r.rationale = "r";
  r.target = std::move(target);
  r.suggested_target = std::move(suggested);
  r.confidence = confidence;
  return r;
}

// The expected line for a recommendation accepted as a rewrite, with the target under "from" and
// the cleaned suggestion under "to". The confidence is passed as text because the stored float
// prints with more digits than its literal. Doubled braces are fmt's way to write a single one.
std::string rewrite(const std::string& from, const std::string& to, const std::string& issue,
                    const std::string& confidence) {
  return fmt::format(
      "llm-rewrite-ref-1 | rewrite-ref | Rewrite ref {} to {} | "
      "{{\"agent_session_id\":\"s-1\",\"confidence\":{},\"from\":\"{}\",\"issue_type\":\"{}\","
      "\"model_id\":\"m-1\",\"source_line\":null,\"source_page\":null,\"to\":\"{}\"}}",
      from, to, confidence, from, issue, to);
}

// The expected line for a recommendation left to a person. The target and the suggestion are
// passed as finished JSON, with quotes or as null, because either can be absent.
std::string review(const std::string& issue, const std::string& target,
                   const std::string& suggested, const std::string& confidence) {
  return fmt::format(
      "llm-maintenance-1 | manual | Review t | "
      "{{\"agent_session_id\":\"s-1\",\"confidence\":{},\"issue_type\":\"{}\","
      "\"model_id\":\"m-1\",\"source_line\":null,\"source_page\":null,\"suggested_target\":{},"
      "\"target\":{}}}",
      confidence, issue, suggested, target);
}

// The float 0.9f has no exact binary form; widened to double for the JSON it prints these digits.
const char* const k09 = "0.8999999761581421";

// A rewrite needs all of these: the issue type dead_ref or ambiguous_link, a target listed under
// that same type, a suggestion that names a shown page or block id and differs from the target,
// and a confidence of at least 0.8. Most cases below break one condition and expect a manual step.
TEST(ModelMaintenancePlan, EachRecommendationBecomesARewriteOnlyWhenEverythingWasShown) {
  // A manual step keeps a suggestion that was shown and replaces one that was not with null:
  // "project" stays, "#project" and "pages/unknown" do not. Pages may be named with or without
  // .md, and a heading is carried into the rewrite. Confidence is clamped to 0 to 1 before it is
  // compared and stored, so 1.7 passes as 1.0 and -2.0 is reviewed as 0.0.
  const std::vector<ConversionCase> cases = {
      {"a confident fix of a shown dead ref to a shown page, brackets stripped",
       rec("dead_ref", "old-page", "[[pages/new-page]]", 0.9f),
       rewrite("old-page", "pages/new-page", "dead_ref", k09)},
      {"a page with a heading", rec("dead_ref", "old-page", "pages/new-page.md#Intro", 0.9f),
       rewrite("old-page", "pages/new-page.md#Intro", "dead_ref", k09)},
      {"exactly the threshold", rec("ambiguous_link", "alpha", "pages/other", 0.8f),
       rewrite("alpha", "pages/other", "ambiguous_link", "0.800000011920929")},
      {"below the threshold", rec("dead_ref", "old-page", "pages/new-page", 0.79f),
       review("dead_ref", "\"old-page\"", "\"pages/new-page\"", "0.7900000214576721")},
      {"no confidence", rec("dead_ref", "old-page", "pages/new-page", std::nullopt),
       review("dead_ref", "\"old-page\"", "\"pages/new-page\"", "null")},
      {"a page the model was not shown", rec("dead_ref", "old-page", "pages/unknown", 0.9f),
       review("dead_ref", "\"old-page\"", "null", k09)},
      {"the suggestion is the target", rec("dead_ref", "pages/new-page", "pages/new-page", 0.9f),
       review("dead_ref", "\"pages/new-page\"", "\"pages/new-page\"", k09)},
      {"a shown tag is only reviewed", rec("dead_ref", "old-page", "project", 0.9f),
       review("dead_ref", "\"old-page\"", "\"project\"", k09)},
      {"a tag written with # is no tag name", rec("dead_ref", "old-page", "#project", 0.9f),
       review("dead_ref", "\"old-page\"", "null", k09)},
      {"a shown duplicated block id", rec("dead_ref", "old-page", "b-dupdupdu", 0.9f),
       rewrite("old-page", "b-dupdupdu", "dead_ref", k09)},
      {"text that merely ends with a block id", rec("dead_ref", "old-page", "x b-dupdupdu", 0.9f),
       review("dead_ref", "\"old-page\"", "null", k09)},
      {"an orphan is always reviewed", rec("orphan", "old-page", "pages/new-page", 1.0f),
       review("orphan", "\"old-page\"", "\"pages/new-page\"", "1.0")},
      {"a target the model was not shown", rec("dead_ref", "secret", "pages/new-page", 0.9f),
       review("dead_ref", "\"secret\"", "\"pages/new-page\"", k09)},
      {"a shown target under another issue type", rec("dead_ref", "alpha", "pages/new-page", 0.9f),
       review("dead_ref", "\"alpha\"", "\"pages/new-page\"", k09)},
      {"no target", rec("dead_ref", std::nullopt, "pages/new-page", 0.9f),
       review("dead_ref", "null", "\"pages/new-page\"", k09)},
      {"confidence above one is clamped", rec("dead_ref", "old-page", "pages/new-page", 1.7f),
       rewrite("old-page", "pages/new-page", "dead_ref", "1.0")},
      {"negative confidence is clamped", rec("dead_ref", "old-page", "pages/new-page", -2.0f),
       review("dead_ref", "\"old-page\"", "\"pages/new-page\"", "0.0")},
  };
  for (const ConversionCase& c : cases) {
    LlmMaintenancePlan plan;
    plan.recommendations = {c.rec};
    // The current plan is empty, so the one operation expected below can only come from the
    // recommendation.
    auto made = plan_from_llm_maintenance({}, plan, small_context(), "s-1", "m-1");
    ASSERT_TRUE(made.ok()) << c.name << ": " << made.error();
    ASSERT_EQ(made->operations.size(), 1u) << c.name;
    const WikiWorkflowOperation& op = made->operations[0];
    EXPECT_EQ(fmt::format("{} | {} | {} | {}", op.id, op.action, op.title, json_of(op.payload)),
              c.expected)
        << c.name;
    // Manual steps made from the model's advice are pending and need confirmation, unlike the
    // manual steps made from the health report, which start as skipped.
    EXPECT_TRUE(op.requires_confirmation) << c.name;
    EXPECT_EQ(op.status, WikiWorkflowStepStatus::Pending) << c.name;
  }
}

// A refused suggestion does not fail the plan. It is removed from the step, which falls back to
// manual.
TEST(ModelMaintenancePlan, SuggestionsThatCarryLinkSyntaxOrControlsAreRefused) {
  // The list covers aliases, several or broken brackets, block reference syntax, control
  // characters, paths that leave the root and empty links. The bytes C2 85 are the UTF-8 form of
  // U+0085, a control character beyond ASCII, so a check of single bytes below 0x20 would miss it.
  for (const std::string suggested :
       {"pages/new-page|alias", "[[pages/new-page]] [[evil]]", "pages/new-page]]x[[y",
        "((b-dupdupdu))", "pages/new\x01page", "pages/new\npage", "pages/new\xC2\x85page",
        "../../etc/passwd", "/etc/passwd", "[[]]", "[[ ]]"}) {
    LlmMaintenancePlan plan;
    // The target was shown and the confidence is above the threshold, so only the suggestion can
    // be the reason for a manual step.
    plan.recommendations = {rec("dead_ref", "old-page", suggested, 0.95f)};
    auto made = plan_from_llm_maintenance({}, plan, small_context(), "s-1", "m-1");
    ASSERT_TRUE(made.ok()) << suggested;
    const WikiWorkflowOperation& op = made->operations.at(0);
    EXPECT_EQ(op.action, "manual") << suggested;
    EXPECT_TRUE(op.payload["suggested_target"].is_null()) << suggested;
    // The refused text must be absent from the description as well, because that is what a person
    // reads before confirming.
    EXPECT_EQ(op.description.find("Suggested target"), std::string::npos) << suggested;
  }
}

// Unlike a bad suggestion, a bad source page is an error for the entire reply, and no partial plan
// is returned.
TEST(ModelMaintenancePlan, AnInvalidSourcePageFailsTheWholeConversion) {
  for (const auto& [page, error] : std::vector<std::pair<std::string, std::string>>{
           {"../outside.md", "other: invalid page path: ../outside.md"},
           {"/etc/passwd.md", "other: invalid page path: /etc/passwd.md"},
           {"pages/a.txt", "other: page must be a markdown file: pages/a.txt"}}) {
    LlmMaintenancePlan plan;
    // The first recommendation is valid and the second carries the bad page, so the test shows
    // that one already converted step does not rescue the plan.
    plan.recommendations = {rec("orphan", std::nullopt, std::nullopt, std::nullopt),
                            rec("orphan", std::nullopt, std::nullopt, std::nullopt)};
    plan.recommendations[1].source_page = page;
    auto made = plan_from_llm_maintenance({}, plan, small_context(), std::nullopt, std::nullopt);
    ASSERT_FALSE(made.ok()) << page;
    EXPECT_EQ(made.error(), error);
  }
}

TEST(ModelMaintenancePlan, TheDescriptionListsWhatIsKnownJoinedByPeriods) {
  // 0.856 is shown as 0.86, since the description rounds to two decimals. The suggestion appears
  // there as the model wrote it, brackets included, although the payload of a rewrite holds it
  // without them.
  LlmMaintenanceRecommendation r = rec("dead_ref", "old-page", "[[pages/new-page]]", 0.856f);
  r.source_page = "pages/a.md";
  r.source_line = 3;
  r.rationale = "moved";
  // Has no target, suggestion or source line, so the description leaves those parts out, and the
  // page appears without a colon and number. The confidence of 1.7 is clamped and reads 1.00.
  LlmMaintenanceRecommendation no_line = rec("organization", std::nullopt, std::nullopt, 1.7f);
  no_line.source_page = "pages/b.md";
  LlmMaintenancePlan plan;
  plan.recommendations = {r, no_line};
  auto made = plan_from_llm_maintenance({}, plan, small_context(), std::nullopt, std::nullopt);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made->operations[0].description,
            "Issue type: dead_ref. Source: pages/a.md:3. Current target: old-page. Suggested "
            "target: [[pages/new-page]]. Confidence: 0.86. Rationale: moved");
  EXPECT_EQ(made->operations[1].description,
            "Issue type: organization. Source: pages/b.md. Confidence: 1.00. Rationale: r");
  // The number is the recommendation's position in the reply, counted from 1 across rewrites and
  // manual steps alike, so the second one is 2 even though no other manual step comes before it.
  EXPECT_EQ(made->operations[1].id, "llm-maintenance-2");
  // A session id that was not given is written as null; the key stays in the payload.
  EXPECT_EQ(json_of(made->operations[0].payload["agent_session_id"]), "null");
}

// The model's plan replaces the manual link steps of the current plan but carries its anchor
// repairs over, placed ahead of the model's own steps.
TEST(ModelMaintenancePlan, KeepsTheAnchorRepairsAndSummarisesTheCount) {
  WikiHealthReport health;
  health.unanchored_pages = {page_named("a.md"), page_named("b.md")};
  health.duplicate_anchors = {{"b-dupdupdu", {}}};
  // This finding gives the current plan a fourth, manual operation, which must not appear among
  // the ids expected below.
  health.dead_refs = {dead_ref("a.md", 1, "x")};
  const WikiWorkflowPlan current = build_maintenance_plan(health);
  MaintenanceContext context;
  context.health = health;

  LlmMaintenancePlan plan;
  // Three equal recommendations give three steps, as repeats are not merged; their numbers keep
  // the ids distinct.
  plan.recommendations.assign(3, rec("other", std::nullopt, std::nullopt, std::nullopt));
  auto made = plan_from_llm_maintenance(current, plan, context, std::nullopt, std::nullopt);
  ASSERT_TRUE(made.ok());
  std::vector<std::string> ids;
  for (const WikiWorkflowOperation& op : made->operations) ids.push_back(op.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"assign-anchors-a-md", "assign-anchors-b-md",
                                           "fix-duplicate-b-dupdupdu", "llm-maintenance-1",
                                           "llm-maintenance-2", "llm-maintenance-3"}));
  // The whole operation is compared, so a repair must be carried over with its payload, flag and
  // status intact.
  EXPECT_EQ(made->operations[0], current.operations[0]);
  // Six operations are the three anchor repairs plus three recommendations. Four findings are two
  // unanchored pages, one duplicate anchor and one dead ref; the duplicate counts even with no
  // locations.
  EXPECT_EQ(made->summary,
            "LLM prepared 6 maintenance operations from 4 health findings. Review suggested "
            "fixes before applying.");
  EXPECT_EQ(made->warnings,
            std::vector<std::string>{"LLM maintenance may include confirmed rewrite-ref "
                                     "operations, but every operation still requires workflow "
                                     "approval before applying."});

  // With no repairs to keep and no recommendations, the conversion still succeeds and returns its
  // own summary and warning instead of an error.
  auto none = plan_from_llm_maintenance({}, LlmMaintenancePlan{}, {}, std::nullopt, std::nullopt);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->summary, "No LLM maintenance recommendations are needed.");
  EXPECT_EQ(none->warnings,
            std::vector<std::string>{"LLM maintenance found no reviewable operations after "
                                     "checking the current index."});
}

}  // namespace
}  // namespace wiki
