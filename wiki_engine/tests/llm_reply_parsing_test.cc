// Reading the model's replies: where the object is found in free text,
// how every field is cleaned, the limits, and the minimum content of each
// of the three shapes.
#include "assist/llm_reply_parsing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wiki {
namespace {

// Fixes how braces, quotes and backslashes in free text decide where the object starts and ends.
// Only the first object that closes is taken: in the case with two, {"b":2} is ignored.
TEST(ExtractJsonObject, FindsTheFirstBalancedObjectInFreeText) {
  struct Case {
    std::string name;
    std::string text;
    // No value means that the text must yield no object at all.
    std::optional<std::string> object;
  };
  // The last two cases show the limits of a single pass. In "see { this: {"a":1}" the stray brace
  // raises the depth to 1 and the object to 2, so its close only returns to 1 and nothing is
  // found. In the odd-quote case the prose quote pairs with the one that opens the key, so the
  // opening brace counts as string text.
  const Case cases[] = {
      {"bare", R"({"a":1})", R"({"a":1})"},
      {"fenced", "Here it is:\n```json\n{\"a\":{\"b\":[1]}}\n```\nThanks.", R"({"a":{"b":[1]}})"},
      {"prose around", "Sure! {\"answer\":\"x\"} Hope that helps {\"b\":2}", R"({"answer":"x"})"},
      {"braces and escaped quotes in strings", R"(x {"answer":"a {b} \"q\" }"} y)",
       R"({"answer":"a {b} \"q\" }"})"},
      {"backslash outside strings is plain", R"(C:\dir {"a":"\\"})", R"({"a":"\\"})"},
      {"closing brace before any opening is ignored", R"(} } {"a":1})", R"({"a":1})"},
      {"non-ASCII text around", "Voilà — {\"t\":\"é{\"} fin", "{\"t\":\"é{\"}"},
      {"empty", "", std::nullopt},
      {"no braces", "I cannot help with that.", std::nullopt},
      {"never closes", R"({"a":{"b":1})", std::nullopt},
      {"stray opening brace in the prose", R"(see { this: {"a":1})", std::nullopt},
      {"odd quote in the prose hides the object", R"(He said "hi {"a":"b"})", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> got = extract_json_object(c.text);
    if (c.object) {
      // ASSERT is needed here, since the next line dereferences the result and an empty one must
      // stop the test first.
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(*got, *c.object) << c.name;
    } else {
      EXPECT_FALSE(got) << c.name << ": " << *got;
    }
  }
}

// Covers two layers of failure: the JSON reader's errors, which carry a line and column, and the
// content checks, which name one field. The content checks run in a fixed order, so a reply with
// several faults reports only the first.
TEST(ParseReplies, FailuresNameTheFirstThingMissing) {
  struct Case {
    std::string name;
    std::string reply;
    std::string message;
  };
  const Case ask[] = {
      {"no object", "just prose", "no JSON object found"},
      {"empty object", "{}", "missing field `answer` at line 1 column 2"},
      {"blank answer", R"({"answer":" \u3000 "})", "answer is empty"},
      {"wrong type", R"({"answer":1})",
       "invalid type: integer `1`, expected a string at line 1 column 11"},
  };
  for (const Case& c : ask) {
    auto r = parse_ask_answer(c.reply);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
  // Unlike the answer above, missing fields here count as empty, so {} already fails on the title.
  // A concept needs a title and either a summary or a claim with text: the first one below lacks
  // the title, the second has only a blank claim. In the duplicate case column 34 is the closing
  // quote of the second key.
  const Case ingest[] = {
      {"no object", "", "no JSON object found"},
      {"empty object", "{}", "source_title is empty"},
      {"blank title", R"({"source_title":"  ","source_summary":"s"})", "source_title is empty"},
      {"blank summary", R"({"source_title":"T","source_summary":"\t"})", "source_summary is empty"},
      {"no concepts", R"({"source_title":"T","source_summary":"S"})", "concepts is empty"},
      {"every concept dropped",
       R"({"source_title":"T","source_summary":"S","concepts":[{"title":" "},)"
       R"({"title":"X","summary":"","claims":[{"text":"  "}]}]})",
       "concepts is empty"},
      {"duplicate key", R"({"source_title":"a","source_title":"b"})",
       "duplicate field `source_title` at line 1 column 34"},
  };
  for (const Case& c : ingest) {
    auto r = parse_ingest_plan(c.reply);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
  // An object that never closes counts as no object. The source line must be a non-negative whole
  // number, and one bad value fails the entire reply. The reported column is that of the number's
  // last character: -1 fills columns 95 and 96, and 2.5 ends in 97.
  const Case maintenance[] = {
      {"no object", "{ never closed", "no JSON object found"},
      {"empty object", "{}", "summary is empty"},
      {"negative line",
       R"({"summary":"s","recommendations":[{"issue_type":"a","title":"t","rationale":"r",)"
       R"("source_line":-1}]})",
       "invalid value: integer `-1`, expected u32 at line 1 column 96"},
      {"fractional line",
       R"({"summary":"s","recommendations":[{"issue_type":"a","title":"t","rationale":"r",)"
       R"("source_line":2.5}]})",
       "invalid type: floating point `2.5`, expected u32 at line 1 column 97"},
  };
  for (const Case& c : maintenance) {
    auto r = parse_maintenance_plan(c.reply);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
}

TEST(ParseReplies, AskAnswerIsTrimmedAndItsListsCut) {
  std::string ids;
  // Each entry starts with a comma because it continues a list that already holds " c1 " and an
  // empty id.
  for (int i = 0; i < 25; ++i) ids += ",\"c" + std::to_string(i) + "\"";
  std::string warnings;
  for (int i = 0; i < 12; ++i)
    warnings += std::string(i ? "," : "") + "\" w" + std::to_string(i) + "\"";
  auto r = parse_ask_answer("```json\n{\"answer\":\"\\n 42 \",\"citation_ids\":[\" c1 \",\"\"" +
                            ids + "],\"warnings\":[\"\"," + warnings + "]}\n```");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->answer, "42");
  // The empty id is dropped before the limit of 20 is applied, leaving c1 and then c0 to c18. The
  // loop's own c1 is kept as well: if repeats were removed, the last entry would be c19.
  ASSERT_EQ(r->citation_ids.size(), 20u);
  EXPECT_EQ(r->citation_ids[0], "c1");
  EXPECT_EQ(r->citation_ids[1], "c0");
  EXPECT_EQ(r->citation_ids[19], "c18");
  // The leading blank warning takes no place, so w0 to w9 fill the limit of 10 and w10 and w11 are
  // cut.
  ASSERT_EQ(r->warnings.size(), 10u);
  EXPECT_EQ(r->warnings.front(), "w0");
  EXPECT_EQ(r->warnings.back(), "w9");
}

// One reply holds a variant of each cleaning rule: trimming, tag normalisation, lower-cased
// actions, path separators, and the different ways in which an optional field can be absent.
TEST(ParseReplies, IngestPlanFieldsAreCleaned) {
  auto r = parse_ingest_plan(R"(Plan follows {
    "source_title": "  Attention Is All You Need ",
    "source_summary": " A paper. ",
    "tags": ["#ML", "ml", " Deep Learning "],
    "concepts": [
      {"title": " Self-Attention ", "summary": "", "claims": [{"text": " weights tokens ",
        "source_locator": "  "}, {"text": " "}], "tags": ["#Attention"],
        "confidence": 0.8, "action": " Extend_Existing ", "existing_page": " concepts\\attn "},
      {"title": "Dropped", "summary": "  ", "claims": []},
      {"title": "Transformer", "summary": "Model.", "action": "", "existing_page": "null"},
      {"title": "Third", "summary": "x", "existing_page": " "},
      {"title": "Fourth", "summary": "x", "action": null, "existing_page": "NULL"}
    ]
  } end)");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->source_title, "Attention Is All You Need");
  EXPECT_EQ(r->source_summary, "A paper.");
  // "#ML" and "ml" become the same tag and are kept once; inner spaces turn into hyphens.
  EXPECT_EQ(r->tags, (std::vector<std::string>{"ml", "deep-learning"}));
  // Five concepts go in and four come out, since "Dropped" has neither a summary nor a claim.
  ASSERT_EQ(r->concepts.size(), 4u);

  const LlmIngestConcept& attention = r->concepts[0];
  EXPECT_EQ(attention.title, "Self-Attention");
  // An empty summary is allowed here because the concept still has a claim with text.
  EXPECT_EQ(attention.summary, "");
  ASSERT_EQ(attention.claims.size(), 1u);
  EXPECT_EQ(attention.claims[0].text, "weights tokens");
  EXPECT_EQ(attention.claims[0].source_locator, "");
  EXPECT_EQ(attention.tags, std::vector<std::string>{"attention"});
  EXPECT_EQ(attention.confidence, 0.8f);
  EXPECT_EQ(attention.action, "extend_existing");
  EXPECT_EQ(attention.existing_page, "concepts/attn");

  EXPECT_EQ(r->concepts[1].title, "Transformer");
  // An empty action stays an empty text, while a JSON null gives no value, as the fourth concept
  // shows. Code that reads the field has to handle both.
  EXPECT_EQ(r->concepts[1].action, "");
  // For a page path, a blank and the word "null" both mean no page. The match is case-sensitive,
  // so "NULL" below survives as a path.
  EXPECT_EQ(r->concepts[1].existing_page, std::nullopt);
  EXPECT_EQ(r->concepts[2].existing_page, std::nullopt);
  EXPECT_EQ(r->concepts[3].action, std::nullopt);
  EXPECT_EQ(r->concepts[3].existing_page, "NULL");
}

TEST(ParseReplies, IngestLimitsCountSurvivors) {
  std::string claims;
  // Even entries are blank and odd ones carry text, giving c1, c3 and so on to c11. If the limit
  // were applied before blanks were dropped, only four claims would remain.
  for (int i = 0; i < 12; ++i) {
    claims += std::string(i ? "," : "") + "{\"text\":\"" + (i % 2 ? "c" + std::to_string(i) : " ") +
              "\"}";
  }
  // The untitled concept comes first on purpose: if it used up a place, the eighth survivor would
  // be missing and the list would end at t6.
  std::string concepts = "{\"title\":\"\",\"summary\":\"dropped\"}";
  for (int i = 0; i < 10; ++i) {
    // These concepts have no summary and survive through their claims alone.
    concepts += ",{\"title\":\"t" + std::to_string(i) + "\",\"claims\":[" + claims + "]}";
  }
  auto r = parse_ingest_plan(R"({"source_title":"T","source_summary":"S","concepts":[)" + concepts +
                             "]}");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->concepts.size(), 8u);
  EXPECT_EQ(r->concepts.front().title, "t0");
  EXPECT_EQ(r->concepts.back().title, "t7");
  // Only the six non-blank claims survive, below the limit of eight.
  ASSERT_EQ(r->concepts[0].claims.size(), 6u);
  EXPECT_EQ(r->concepts[0].claims[0].text, "c1");

  std::string many_tags;
  // Fifteen distinct tags, so the count of 12 below comes from the limit and not from merging
  // repeats.
  for (int i = 0; i < 15; ++i)
    many_tags += std::string(i ? "," : "") + "\"tag" + std::to_string(i) + "\"";
  auto tagged = parse_ingest_plan(R"({"source_title":"T","source_summary":"S","tags":[)" +
                                  many_tags + R"(],"concepts":[{"title":"x","summary":"y"}]})");
  ASSERT_TRUE(tagged.ok()) << tagged.error();
  EXPECT_EQ(tagged->tags.size(), 12u);
}

TEST(ParseReplies, MaintenanceRecommendationsAreCleanedAndCut) {
  // The first recommendation needs cleaning in every text field, the second is dropped for its
  // blank rationale, and the third has its optional fields blank or "null".
  std::string recs =
      R"({"issue_type":" Dead_REF ","title":" Fix ","rationale":" gone ","source_page":)"
      R"(" notes\\a.md ","source_line":3,"target":" tag\\x ","suggested_target":"pages\\b.md",)"
      R"("action":" Rewrite-Ref ","confidence":0.5},)"
      R"({"issue_type":"x","title":"blank rationale","rationale":"  "},)"
      R"({"issue_type":"x","title":"t","rationale":"r","source_page":"null","target":"",)"
      R"("suggested_target":" null ","action":""})";
  for (int i = 0; i < 45; ++i) {
    recs += R"(,{"issue_type":"x","title":"n)" + std::to_string(i) + R"(","rationale":"r"})";
  }
  auto r = parse_maintenance_plan(R"({"summary":"  Review.  ","recommendations":[)" + recs + "]}");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->summary, "Review.");
  // 47 recommendations are usable: the first, the third and n0 to n44. The limit of 40 therefore
  // leaves room for n0 to n37.
  ASSERT_EQ(r->recommendations.size(), 40u);
  const LlmMaintenanceRecommendation& first = r->recommendations[0];
  EXPECT_EQ(first.issue_type, "dead_ref");
  EXPECT_EQ(first.title, "Fix");
  EXPECT_EQ(first.rationale, "gone");
  EXPECT_EQ(first.source_page, "notes/a.md");
  EXPECT_EQ(first.source_line, 3u);
  // The target is only trimmed and keeps its backslash, while source_page and suggested_target are
  // treated as paths and get forward slashes.
  EXPECT_EQ(first.target, "tag\\x");
  EXPECT_EQ(first.suggested_target, "pages/b.md");
  EXPECT_EQ(first.action, "rewrite-ref");
  EXPECT_EQ(first.confidence, 0.5f);
  const LlmMaintenanceRecommendation& nulls = r->recommendations[1];
  EXPECT_EQ(nulls.title, "t");
  EXPECT_EQ(nulls.source_page, std::nullopt);
  EXPECT_EQ(nulls.target, std::nullopt);
  EXPECT_EQ(nulls.suggested_target, std::nullopt);
  // As with concepts, a blank action stays an empty text, although a blank target becomes no
  // value.
  EXPECT_EQ(nulls.action, "");
  EXPECT_EQ(r->recommendations.back().title, "n37");

  // A maintenance plan may have no recommendations, whereas an ingest plan without concepts is an
  // error.
  auto bare = parse_maintenance_plan(R"({"summary":"Nothing to do."})");
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_TRUE(bare->recommendations.empty());
}

}  // namespace
}  // namespace wiki
