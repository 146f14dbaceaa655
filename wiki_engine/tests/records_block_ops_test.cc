// Block operation records as command arguments and workflow payloads:
// InsertPos by its tag, required and defaulted fields, minimum array
// lengths, and the value and text writers.
#include "wiki_engine/records/block_ops.h"

#include <gtest/gtest.h>

#include <string>

#include "wiki_engine/json/reader.h"

namespace wiki {
namespace {

// Input is JSON text and message is the full refusal text. Messages are compared for equality, so
// a change of wording in a reader fails here even when the refusal itself stays.
struct Case {
  std::string input;
  std::string message;
};

// A text that does not parse is recorded as a failure but does not stop the test: the caller goes
// on with a default JsonValue, so a mistyped literal can also show up as an odd reader result.
JsonValue json(const std::string& text) {
  auto v = parse_json(text);
  EXPECT_TRUE(v.ok()) << text << ": " << v.error();
  return v.ok() ? *v : JsonValue();
}

// T is deduced from the reader passed in, so one helper serves records of different types. The
// readers take a parsed value rather than text, which is why the messages expected here end
// without a line and column.
template <typename T>
void expect_refusals(Result<T, std::string> (*reader)(const JsonValue&),
                     std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    auto r = reader(json(c.input));
    // A fatal assertion leaves just this helper, not the calling test: a wrongly accepted input
    // skips the rest of its list, and the test goes on after the call.
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
}

TEST(InsertPosJson, ReadsTaggedObjectsAndArrays) {
  // The array form puts the tag first and the fields of the variant after it, so ["before","b-2"]
  // equals the object with type before and id b-2. In the object form key order does not matter,
  // and keys the variant has no use for are skipped, even a nested array.
  const std::pair<const char*, InsertPos> cases[] = {
      {"{\"type\":\"first\"}", InsertPos::first()},
      {"{\"type\":\"first\",\"id\":\"b-1\"}", InsertPos::first()},  // id ignored
      {"{\"type\":\"last\",\"x\":[1]}", InsertPos::last()},
      {"{\"id\":\"b-1\",\"type\":\"after\"}", InsertPos::after("b-1")},
      {"[\"before\",\"b-2\"]", InsertPos::before("b-2")},
      {"[\"last\"]", InsertPos::last()},
  };
  for (const auto& [text, expected] : cases) {
    auto r = insert_pos_from_value(json(text));
    ASSERT_TRUE(r.ok()) << text << ": " << r.error();
    EXPECT_EQ(*r, expected) << text;
  }
}

TEST(InsertPosJson, Refusals) {
  const std::string unknown =
      "unknown variant `First`, expected one of `first`, `last`, `after`, `before`";
  // In the array form the counted length leaves out the tag: ["last","b-1"] is refused with length
  // 1 and ["after","a","b"] with length 2. An empty array has no tag at all and gives the same
  // message as an object without type. The array form is stricter than the object form, which
  // accepts a stray id with first.
  expect_refusals(
      insert_pos_from_value,
      {
          {"{\"type\":\"after\"}", "missing field `id`"},
          {"{\"id\":\"b-1\"}", "missing field `type`"},
          {"[]", "missing field `type`"},
          {"{\"type\":\"First\"}", unknown},
          {"[\"First\"]", unknown},
          {"\"last\"", "invalid type: string \"last\", expected internally tagged enum InsertPos"},
          {"null", "invalid type: null, expected internally tagged enum InsertPos"},
          {"{\"type\":1}", "invalid type: integer `1`, expected variant identifier"},
          {"{\"type\":\"before\",\"id\":7}", "invalid type: integer `7`, expected a string"},
          {"[\"last\",\"b-1\"]", "invalid length 1, expected 0 elements in sequence"},
          {"[\"after\"]",
           "invalid length 0, expected struct variant InsertPos::After with 1 element"},
          {"[\"before\"]",
           "invalid length 0, expected struct variant InsertPos::Before with 1 element"},
          {"[\"after\",\"a\",\"b\"]", "invalid length 2, expected 1 element in sequence"},
      });
}

TEST(InsertPosJson, WritesTypeAndOnlyTheIdItNeeds) {
  EXPECT_EQ(to_json_text(insert_pos_to_value(InsertPos::after("b-1"))),
            "{\"id\":\"b-1\",\"type\":\"after\"}");
  EXPECT_EQ(to_json_text(insert_pos_to_value(InsertPos::first())), "{\"type\":\"first\"}");
  // An id left in a position that needs none must not reach the output: the writer goes by the
  // type, so left-over is dropped.
  InsertPos stale{InsertPosType::Last, "left-over"};
  EXPECT_EQ(to_json_text(insert_pos_to_value(stale)), "{\"type\":\"last\"}");
}

TEST(WriteBlockOpJson, DefaultsOfAMinimalObject) {
  // Null and absence count alike for the optional fields: meta, parent and heading_level are given
  // as null here, expected_hash, code_lang and media_path are left out, and both groups end up
  // unset.
  auto r = write_block_op_from_value(
      json("{\"page\":\"pages/a.md\",\"position\":{\"type\":\"last\"},\"kind\":\"paragraph\","
           "\"content\":\"Hi\",\"meta\":null,\"parent\":null,\"heading_level\":null}"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->page, "pages/a.md");
  EXPECT_EQ(r->position, InsertPos::last());
  EXPECT_FALSE(r->expected_hash);
  EXPECT_FALSE(r->parent);
  EXPECT_FALSE(r->heading_level);
  EXPECT_FALSE(r->code_lang);
  EXPECT_FALSE(r->media_path);
  EXPECT_FALSE(r->meta);
  EXPECT_TRUE(r->children.empty());
  EXPECT_TRUE(r->properties.empty());
  EXPECT_FALSE(r->dry_run);

  // Six elements are the shortest accepted array, because content is the sixth and last required
  // field. The two nulls after the page hold the places of optional fields that must be filled to
  // reach position.
  auto array = write_block_op_from_value(
      json("[\"pages/a.md\",null,null,{\"type\":\"last\"},\"paragraph\",\"Hi\"]"));
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->content, "Hi");
}

TEST(WriteBlockOpJson, Refusals) {
  // The head already holds the required fields and ends in a comma, so a case adds one field and
  // the closing brace, and the added field decides the message.
  const std::string head =
      "{\"page\":\"p.md\",\"position\":{\"type\":\"last\"},\"kind\":\"code\",\"content\":\"x\",";
  // The length named for a short array is the index of the first element that is missing and has
  // no default, not the array's size: ["p.md"] has one element but is refused with length 2, since
  // index 1 may be absent. A surplus element is counted in full, hence 14. Null is refused for
  // children and dry_run although they may be absent. The last case repeats kind, and the later
  // value is the one read.
  expect_refusals(
      write_block_op_from_value,
      {
          {"{\"page\":\"p.md\",\"content\":\"x\"}", "missing field `position`"},
          {head + "\"children\":null}", "invalid type: null, expected a sequence"},
          {head + "\"dry_run\":null}", "invalid type: null, expected a boolean"},
          {head + "\"heading_level\":300}", "invalid value: integer `300`, expected u8"},
          {head + "\"heading_level\":2.5}", "invalid type: floating point `2.5`, expected u8"},
          {head + "\"children\":[{\"position\":{\"type\":\"last\"},\"kind\":\"code\","
                  "\"content\":\"c\"}]}",
           "missing field `page`"},
          {head + "\"properties\":[[\"k\"]]}", "invalid length 1, expected a tuple of size 2"},
          {head + "\"properties\":[\"k\"]}",
           "invalid type: string \"k\", expected a tuple of size 2"},
          {head + "\"meta\":{\"reviewed_at\":9223372036854775808}}",
           "invalid value: integer `9223372036854775808`, expected i64"},
          {"[\"p.md\"]", "invalid length 2, expected struct WriteBlockOp with 13 elements"},
          {"[\"p.md\",null,null,{\"type\":\"last\"},\"paragraph\"]",
           "invalid length 5, expected struct WriteBlockOp with 13 elements"},
          {"[\"p.md\",null,null,{\"type\":\"last\"},\"paragraph\",\"x\",null,null,null,[],[],"
           "null,false,1]",
           "invalid length 14, expected fewer elements in array"},
          {"\"p.md\"", "invalid type: string \"p.md\", expected struct WriteBlockOp"},
          {head + "\"kind\":\"Code\"}",
           "unknown variant `Code`, expected one of `heading`, `paragraph`, `list_item`, `code`, "
           "`quote`, `table`, `image`, `math`"},
      });
}

TEST(WriteBlockOpJson, ValueRoundTripWithSortedKeys) {
  WriteBlockOp child;
  child.page = "p.md";
  child.kind = BlockKind::ListItem;
  child.content = "item";
  child.properties = {{"k", "v"}};
  BlockMetaUpdate meta;
  // 0.9 has no exact binary form; widened to double this float prints as 0.8999999761581421, the
  // number looked for below.
  meta.confidence = 0.9f;
  meta.verification = VerificationStatus::Flagged;
  child.meta = meta;

  WriteBlockOp op;
  op.page = "p.md";
  op.parent = "b-parent";
  op.position = InsertPos::after("b-1");
  op.kind = BlockKind::Heading;
  op.content = "Title";
  op.heading_level = 2;
  op.children = {child};
  op.dry_run = true;

  JsonValue value = write_block_op_to_value(op);
  EXPECT_EQ(value["position"], json("{\"id\":\"b-1\",\"type\":\"after\"}"));
  // Unset fields are written as null rather than left out, so the count equals the number of
  // fields.
  EXPECT_EQ(value.size(), 13u);
  EXPECT_TRUE(value["meta"].is_null());
  EXPECT_TRUE(value["expected_hash"].is_null());
  const std::string text = to_json_text(value);
  EXPECT_EQ(text.substr(0, 14), "{\"children\":[{");
  EXPECT_NE(text.find("\"confidence\":0.8999999761581421"), std::string::npos) << text;
  EXPECT_NE(text.find("\"properties\":[[\"k\",\"v\"]]"), std::string::npos) << text;

  // Equality can hold for confidence because going from float to double and back loses nothing.
  auto back = write_block_op_from_value(value);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, op);
}

TEST(OtherBlockOpsJson, DefaultsAndMinimumLengths) {
  auto del = delete_block_op_from_value(json("{\"block_id\":\"b-1\"}"));
  ASSERT_TRUE(del.ok()) << del.error();
  EXPECT_TRUE(del->include_children);
  EXPECT_FALSE(del->dry_run);
  EXPECT_FALSE(del->expected_hash);
  ASSERT_TRUE(delete_block_op_from_value(json("[\"b-1\"]")).ok());

  auto move = move_block_op_from_value(json("[\"b-1\",null,[\"first\"]]"));
  ASSERT_TRUE(move.ok()) << move.error();
  EXPECT_EQ(move->position, InsertPos::first());
  EXPECT_TRUE(move->include_children);

  // Null and an empty list must stay apart: null leaves properties unset, while [] sets it to a
  // list without entries.
  auto kept = update_block_op_from_value(json("{\"block_id\":\"b-1\",\"properties\":null}"));
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_FALSE(kept->properties);
  EXPECT_FALSE(kept->kind);
  auto cleared = update_block_op_from_value(json("[\"b-1\",null,null,null,null,null,null,[]]"));
  ASSERT_TRUE(cleared.ok()) << cleared.error();
  ASSERT_TRUE(cleared->properties);
  EXPECT_TRUE(cleared->properties->empty());

  expect_refusals(move_block_op_from_value,
                  {{"[\"b-1\"]", "invalid length 2, expected struct MoveBlockOp with 5 elements"},
                   {"{\"block_id\":\"b-1\"}", "missing field `position`"},
                   {"{\"position\":[\"first\"]}", "missing field `block_id`"}});
  expect_refusals(update_block_op_from_value,
                  {{"[]", "invalid length 0, expected struct UpdateBlockOp with 9 elements"},
                   {"[\"b\",null,null,null,null,null,null,null,false,1]",
                    "invalid length 10, expected fewer elements in array"}});
  expect_refusals(
      delete_block_op_from_value,
      {{"{\"block_id\":\"b\",\"include_children\":null}", "invalid type: null, expected a boolean"},
       {"5", "invalid type: integer `5`, expected struct DeleteBlockOp"}});
}

TEST(BlockMetaUpdateJson, ArrayNeedsNineElements) {
  // Nine elements suffice for a record of eleven fields because the last two have defaults; eight
  // are refused with length 8. Nulls throughout equal a default-constructed update.
  auto nulls = block_meta_update_from_value(json("[null,null,null,null,null,null,null,null,null]"));
  ASSERT_TRUE(nulls.ok()) << nulls.error();
  EXPECT_EQ(*nulls, BlockMetaUpdate{});
  ASSERT_TRUE(block_meta_update_from_value(json("{}")).ok());
  auto number =
      block_meta_update_from_value(json("{\"confidence\":1,\"source\":\"llm_generated\"}"));
  ASSERT_TRUE(number.ok()) << number.error();
  EXPECT_EQ(number->confidence, 1.0f);
  EXPECT_EQ(number->source, Provenance::LlmGenerated);
  expect_refusals(
      block_meta_update_from_value,
      {{"[null,null,null,null,null,null,null,null]",
        "invalid length 8, expected struct BlockMetaUpdate with 11 elements"},
       {"{\"confidence\":\"0.5\"}", "invalid type: string \"0.5\", expected f32"},
       {"{\"clear_review_note\":null}", "invalid type: null, expected a boolean"},
       {"{\"verification\":\"ok\"}",
        "unknown variant `ok`, expected one of `unreviewed`, `approved`, `rejected`, `flagged`"}});
  JsonValue value = block_meta_update_to_value(BlockMetaUpdate{});
  EXPECT_EQ(to_json_text(value),
            "{\"agent_session_id\":null,\"clear_review_note\":false,\"confidence\":null,"
            "\"model_id\":null,\"review_note\":null,\"reviewed_at\":null,\"reviewed_by\":null,"
            "\"source\":null,\"source_doc\":null,\"source_locator\":null,\"verification\":null}");
}

TEST(BlockResultsJson, CommandTextKeepsDeclarationOrderValueSortsKeys) {
  WriteBlockResult written{"b-new", "+ line\n", true};
  std::string text;
  write_write_block_result_json(written, text);
  EXPECT_EQ(text, "{\"block_id\":\"b-new\",\"diff\":\"+ line\\n\",\"committed\":true}");
  EXPECT_EQ(to_json_text(write_block_result_to_value(written)),
            "{\"block_id\":\"b-new\",\"committed\":true,\"diff\":\"+ line\\n\"}");
  text.clear();
  write_block_edit_result_json({"p.md", "b-1", "", false, false}, text);
  EXPECT_EQ(text,
            "{\"page\":\"p.md\",\"block_id\":\"b-1\",\"diff\":\"\",\"committed\":false,"
            "\"changed\":false}");
}

}  // namespace
}  // namespace wiki
