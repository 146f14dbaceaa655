// The model's reply records: lenient defaults, strict types, and the
// minimum array lengths set by the required fields.
#include "wiki_engine/records/llm_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace wiki {
namespace {

// Checks what the answer, ingest plan and maintenance plan readers accept and refuse. One test
// feeds them sparse but valid JSON and inspects the parsed records. The other walks tables of Case
// rows, each pairing an input with the exact error text it must produce. Records may come as
// objects or as positional arrays, so both forms appear. Error columns count from 1, so a change
// to an input usually means recounting its column.
struct Case {
  std::string input;
  std::string message;
};

TEST(LlmRepliesJson, DefaultsForWhatTheModelLeavesOut) {
  auto answer = llm_ask_answer_from_json("{\"answer\":\"42\",\"chatter\":{\"deep\":[null]}}");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->answer, "42");
  EXPECT_TRUE(answer->citation_ids.empty());
  EXPECT_TRUE(answer->warnings.empty());

  // Neither plan has a required field, so an empty array passes as well as an empty object. The
  // answer reader refuses [] because answer must be given.
  for (const char* empty : {"{}", "[]"}) {
    auto plan = llm_ingest_plan_from_json(empty);
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_TRUE(plan->source_title.empty());
    EXPECT_TRUE(plan->concepts.empty());
    ASSERT_TRUE(llm_maintenance_plan_from_json(empty).ok());
  }

  // Arrays fill fields by position: ["Entropy"] sets just the title, and the second claim gives
  // text, source_locator and confidence. A null confidence or action reads as none, and the
  // integer 1 is accepted for a float.
  auto concepts = llm_ingest_plan_from_json(
      "{\"concepts\":[[\"Entropy\"],{\"title\":\"Heat\",\"confidence\":1,\"action\":null,"
      "\"claims\":[{\"text\":\"hot\",\"confidence\":null},[\"cold\",\"p. 2\",0.5]]}]}");
  ASSERT_TRUE(concepts.ok()) << concepts.error();
  ASSERT_EQ(concepts->concepts.size(), 2u);
  EXPECT_EQ(concepts->concepts[0].title, "Entropy");
  EXPECT_TRUE(concepts->concepts[0].summary.empty());
  EXPECT_FALSE(concepts->concepts[0].confidence);
  const LlmIngestConcept& heat = concepts->concepts[1];
  EXPECT_EQ(heat.confidence, 1.0f);
  EXPECT_FALSE(heat.action);
  ASSERT_EQ(heat.claims.size(), 2u);
  EXPECT_FALSE(heat.claims[0].confidence);
  EXPECT_EQ(heat.claims[1].source_locator, "p. 2");
  EXPECT_EQ(heat.claims[1].confidence, 0.5f);

  // Three elements are enough in array form, with the later fields left at their defaults; two are
  // refused in the strict test below.
  auto maintenance = llm_maintenance_plan_from_json(
      "{\"summary\":\"s\",\"recommendations\":[[\"dead_ref\",\"Fix\",\"because\"],"
      "{\"issue_type\":\"x\",\"title\":\"t\",\"rationale\":\"r\",\"source_line\":12}]}");
  ASSERT_TRUE(maintenance.ok()) << maintenance.error();
  EXPECT_FALSE(maintenance->recommendations[0].source_line);
  EXPECT_EQ(maintenance->recommendations[1].source_line, 12u);
}

TEST(LlmRepliesJson, StrictTypesFailTheWholeReply) {
  // A wrong type is reported at the last character of the value, so the null in {"answer":null}
  // gives column 14. A missing field is reported at the closing brace, column 15 in the first row.
  const Case answers[] = {
      {"{\"warnings\":[]}", "missing field `answer` at line 1 column 15"},
      {"{\"answer\":null}", "invalid type: null, expected a string at line 1 column 14"},
      {"[]", "invalid length 0, expected struct LlmAskAnswer with 3 elements at line 1 column 2"},
      {"{\"answer\":\"a\",\"warnings\":null}",
       "invalid type: null, expected a sequence at line 1 column 29"},
      {"\"just text\"",
       "invalid type: string \"just text\", expected struct LlmAskAnswer at line 1 column 11"},
  };
  for (const Case& c : answers) {
    auto r = llm_ask_answer_from_json(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
  const Case ingest[] = {
      {"{\"tags\":null}", "invalid type: null, expected a sequence at line 1 column 12"},
      {"{\"source_title\":null}", "invalid type: null, expected a string at line 1 column 20"},
      {"{\"concepts\":[[]]}",
       "invalid length 0, expected struct LlmIngestConcept with 7 elements at line 1 column 15"},
      {"{\"concepts\":[{\"title\":\"t\",\"claims\":[{\"text\":\"c\",\"confidence\":\"0.9\"}]}]}",
       "invalid type: string \"0.9\", expected f32 at line 1 column 66"},
      {"[\"t\",\"s\",[],[],5]", "trailing characters at line 1 column 16"},
  };
  for (const Case& c : ingest) {
    auto r = llm_ingest_plan_from_json(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
  // This prefix is 80 characters long, so the number starts at column 81: -1 ends at 82, 12.5 at
  // 84 and 4294967296, one above the u32 maximum, at 90.
  const std::string rec =
      "{\"recommendations\":[{\"issue_type\":\"x\",\"title\":\"t\","
      "\"rationale\":\"r\",\"source_line\":";
  const Case maintenance[] = {
      {rec + "-1}]}", "invalid value: integer `-1`, expected u32 at line 1 column 82"},
      {rec + "12.5}]}", "invalid type: floating point `12.5`, expected u32 at line 1 column 84"},
      {rec + "4294967296}]}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 90"},
      {"{\"recommendations\":[[\"x\",\"t\"]]}",
       "invalid length 2, expected struct LlmMaintenanceRecommendation with 9 elements at line 1 "
       "column 29"},
      {"{\"recommendations\":[{\"title\":\"a\",\"title\":\"b\"}]}",
       "duplicate field `title` at line 1 column 40"},
      {"{\"recommendations\":[{\"title\":\"a\",\"rationale\":\"r\"}]}",
       "missing field `issue_type` at line 1 column 49"},
  };
  for (const Case& c : maintenance) {
    auto r = llm_maintenance_plan_from_json(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
}

}  // namespace
}  // namespace wiki
