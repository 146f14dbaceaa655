/*
 * Checks how pages, blocks, refs and block metadata are turned into JSON and read back, along with
 * the texts of their enums and the page kind taken from a path. Sample records feed two writers:
 * the direct one, which keeps declaration order and short floats, and the JsonValue one, which
 * sorts keys and widens floats to double. The readers take text in object or array form, and round
 * trips are judged mainly by writing the record again and comparing texts. The sample builders and
 * the expected texts belong together: changing a value in one means changing the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "wiki_engine/json/reader.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/records/block_json.h"
#include "wiki_engine/records/page_json.h"

namespace wiki {
namespace {

Ref sample_ref() {
  return Ref{"b-abc12345", "pages/x.md#^b-def00000", RefKind::PageLink, "[[x]]", 4, true};
}

// source_locator and agent_session_id are left unset and show up as null in kMetaText.
BlockMeta sample_meta() {
  BlockMeta m;
  m.block_id = "b-abc12345";
  m.source = Provenance::LlmGenerated;
  m.source_doc = "doc.pdf";
  m.model_id = "m1";
  m.confidence = 0.85f;
  m.verification = VerificationStatus::Flagged;
  m.reviewed_by = "ann";
  m.reviewed_at = 1700000000;
  m.created_at = 1690000000;
  return m;
}

Page sample_page() {
  Page p;
  p.id = "concepts/Foo.md";
  p.title = "Foo";
  p.kind = PageKind::Concept;
  // The keys are unsorted here, both outside and in the nested object; the expected text has them
  // as a, b, tags and y, z.
  p.frontmatter = {{"tags", JsonValue::array({"a"})}, {"b", 1}, {"a", {{"z", 1}, {"y", nullptr}}}};
  p.mtime_ns = -5;
  // The largest 64-bit unsigned value, which neither a signed 64-bit integer nor a double holds
  // exactly; a detour through either would change the text.
  p.size_bytes = 18446744073709551615u;
  p.content_hash = std::string(64, 'a');
  p.has_unanchored_blocks = true;
  p.indexed_at = 1700000000;
  return p;
}

// A heading with one code child, so nesting, ordered properties, a ref and metadata are covered by
// a single record.
Block sample_block() {
  Block b;
  b.id = "b-abc12345";
  b.page_id = "pages/x.md";
  b.position = 1;
  b.depth = 0;
  b.kind = BlockKind::Heading;
  b.heading_level = 2;
  b.content = "Title";
  b.src_line = 3;
  b.created_at = 10;
  b.updated_at = 11;
  Block child;
  child.id = "b-child001";
  child.page_id = "pages/x.md";
  child.parent_id = "b-abc12345";
  child.depth = 1;
  child.kind = BlockKind::Code;
  child.code_lang = "rust";
  child.content = "fn main() {}";
  child.src_line = 4;
  child.created_at = -1;
  child.updated_at = 12;
  // push_back copies the child, so its fields have to be set before this point.
  b.children.push_back(child);
  // A list of pairs rather than a map: status stays before owner in the output although it sorts
  // after it.
  b.properties = {{"status", "done"}, {"owner", "ann"}};
  b.refs.push_back(sample_ref());
  b.meta = sample_meta();
  return b;
}

// Lets one-line checks use the writers, which put their output into a string they are given. The
// string starts empty, so the result is that record alone.
template <typename T, typename W>
std::string text_of(const T& v, W write) {
  std::string out;
  write(v, out);
  return out;
}

// Used as expected output and also spliced into larger inputs, where its length counts towards the
// expected columns.
const char kRefText[] =
    "{\"src_block\":\"b-abc12345\",\"target\":\"pages/x.md#^b-def00000\",\"kind\":\"page_link\","
    "\"raw_text\":\"[[x]]\",\"src_offset\":4,\"resolved\":true}";
const char kMetaText[] =
    "{\"block_id\":\"b-abc12345\",\"source\":\"llm_generated\",\"source_doc\":\"doc.pdf\","
    "\"source_locator\":null,\"model_id\":\"m1\",\"confidence\":0.85,\"verification\":\"flagged\","
    "\"agent_session_id\":null,\"reviewed_by\":\"ann\",\"reviewed_at\":1700000000,"
    "\"created_at\":1690000000}";

TEST(RecordsJsonTest, RefKeyOrders) {
  EXPECT_EQ(text_of(sample_ref(), write_ref_json), kRefText);
  // The same record through a JsonValue: the keys come in byte order, so kind leads instead of
  // src_block.
  EXPECT_EQ(to_json_text(ref_to_value(sample_ref())),
            "{\"kind\":\"page_link\",\"raw_text\":\"[[x]]\",\"resolved\":true,"
            "\"src_block\":\"b-abc12345\",\"src_offset\":4,\"target\":\"pages/x.md#^b-def00000\"}");
}

TEST(RecordsJsonTest, BlockMetaKeyOrdersAndConfidence) {
  EXPECT_EQ(text_of(sample_meta(), write_block_meta_json), kMetaText);
  // 0.85f widened to double is 0.8500000238418579, and the value form prints that double, while
  // the direct text has 0.85.
  EXPECT_EQ(to_json_text(block_meta_to_value(sample_meta())),
            "{\"agent_session_id\":null,\"block_id\":\"b-abc12345\","
            "\"confidence\":0.8500000238418579,\"created_at\":1690000000,\"model_id\":\"m1\","
            "\"reviewed_at\":1700000000,\"reviewed_by\":\"ann\",\"source\":\"llm_generated\","
            "\"source_doc\":\"doc.pdf\",\"source_locator\":null,\"verification\":\"flagged\"}");

  BlockMeta m = sample_meta();
  m.confidence = 0.9f;
  EXPECT_NE(text_of(m, write_block_meta_json).find("\"confidence\":0.9,"), std::string::npos);
  EXPECT_EQ(block_meta_to_value(m)["confidence"].dump(), "0.8999999761581421");
  EXPECT_EQ(to_json_text(block_meta_to_value(m)["confidence"]), "0.8999999761581421");
  // JSON has no NaN, so both forms must fall back to null instead of emitting a token that parsers
  // refuse.
  m.confidence = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(text_of(m, write_block_meta_json).find("\"confidence\":null,"), std::string::npos);
  EXPECT_TRUE(block_meta_to_value(m)["confidence"].is_null());
}

TEST(RecordsJsonTest, PageKeyOrdersAndFrontMatter) {
  // The outer keys keep declaration order while front matter, being a JsonValue, is sorted at both
  // levels: a before b before tags, and y before z inside a.
  const std::string text =
      "{\"id\":\"concepts/Foo.md\",\"title\":\"Foo\",\"kind\":\"concept\","
      "\"frontmatter\":{\"a\":{\"y\":null,\"z\":1},\"b\":1,\"tags\":[\"a\"]},\"mtime_ns\":-5,"
      "\"size_bytes\":18446744073709551615,\"content_hash\":\"" +
      std::string(64, 'a') +
      "\",\"has_unanchored_blocks\":true,\"parse_error\":null,\"indexed_at\":1700000000}";
  EXPECT_EQ(text_of(sample_page(), write_page_json), text);
  const std::string value_text = to_json_text(page_to_value(sample_page()));
  const char* keys[] = {
      "content_hash", "frontmatter", "has_unanchored_blocks", "id",         "indexed_at",
      "kind",         "mtime_ns",    "parse_error",           "size_bytes", "title"};
  // Starting at 0 works for the first key too, because it is found at index 1, behind the brace.
  // The quotes in the search text keep id from matching inside a longer name.
  std::size_t last = 0;
  for (const char* key : keys) {
    std::size_t at = value_text.find("\"" + std::string(key) + "\":");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  // Two kinds of emptiness give the same text: an unset optional kind and a front matter value
  // that is itself null.
  Page none = sample_page();
  none.kind.reset();
  none.frontmatter = nullptr;
  EXPECT_NE(text_of(none, write_page_json).find("\"kind\":null,\"frontmatter\":null,"),
            std::string::npos);
  EXPECT_TRUE(page_to_value(none)["kind"].is_null());
}

TEST(RecordsJsonTest, BlockKeyOrdersAndProperties) {
  // Fields that are not set keep their defaults; empty lists are written as [] and an unset meta
  // as null, so the full set of keys is present.
  Block plain;  // as read from a row: no children, properties, refs or meta
  plain.id = "b-1";
  plain.page_id = "p.md";
  EXPECT_EQ(text_of(plain, write_block_json),
            "{\"id\":\"b-1\",\"page_id\":\"p.md\",\"parent_id\":null,\"position\":0,\"depth\":0,"
            "\"kind\":\"paragraph\",\"heading_level\":null,\"code_lang\":null,\"media_path\":null,"
            "\"content\":\"\",\"src_line\":0,\"created_at\":0,\"updated_at\":0,\"children\":[],"
            "\"properties\":[],\"refs\":[],\"meta\":null}");
  EXPECT_EQ(to_json_text(block_to_value(plain)),
            "{\"children\":[],\"code_lang\":null,\"content\":\"\",\"created_at\":0,\"depth\":0,"
            "\"heading_level\":null,\"id\":\"b-1\",\"kind\":\"paragraph\",\"media_path\":null,"
            "\"meta\":null,\"page_id\":\"p.md\",\"parent_id\":null,\"position\":0,"
            "\"properties\":[],\"refs\":[],\"src_line\":0,\"updated_at\":0}");

  const std::string text = text_of(sample_block(), write_block_json);
  EXPECT_NE(text.find("\"properties\":[[\"status\",\"done\"],[\"owner\",\"ann\"]],"),
            std::string::npos);
  // The nested records must match the texts the single writers give, and the final brace shows
  // that meta closes the outer block.
  EXPECT_NE(text.find(std::string("\"refs\":[") + kRefText + "],\"meta\":" + kMetaText + "}"),
            std::string::npos);
  EXPECT_NE(text.find("\"children\":[{\"id\":\"b-child001\",\"page_id\":\"pages/x.md\","
                      "\"parent_id\":\"b-abc12345\",\"position\":0,\"depth\":1,\"kind\":\"code\","
                      "\"heading_level\":null,\"code_lang\":\"rust\""),
            std::string::npos);
  JsonValue v = block_to_value(sample_block());
  // The value holds the widened float, so it is compared with 0.85f cast to double, not with the
  // double 0.85, which differs.
  EXPECT_EQ(v["meta"]["confidence"].get<double>(), static_cast<double>(0.85f));
  EXPECT_EQ(to_json_text(v["properties"]), "[[\"status\",\"done\"],[\"owner\",\"ann\"]]");
  EXPECT_EQ(v["children"][0]["created_at"].get<int64_t>(), -1);
}

TEST(RecordsJsonTest, StringsEscapedAsWritten) {
  Block b;
  b.content = "\x01\t/\xc3\xa9";
  EXPECT_NE(text_of(b, write_block_json).find("\"content\":\"\\u0001\\t/\xc3\xa9\""),
            std::string::npos);
}

TEST(RecordsJsonTest, ObjectFormRoundTrips) {
  const std::string page = text_of(sample_page(), write_page_json);
  EXPECT_EQ(text_of(page_from_json(page).value(), write_page_json), page);
  const std::string ref = text_of(sample_ref(), write_ref_json);
  EXPECT_EQ(text_of(ref_from_json(ref).value(), write_ref_json), ref);
  const std::string meta = text_of(sample_meta(), write_block_meta_json);
  EXPECT_EQ(text_of(block_meta_from_json(meta).value(), write_block_meta_json), meta);
  const std::string block = text_of(sample_block(), write_block_json);
  auto back = block_from_json(block);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(text_of(*back, write_block_json), block);
  EXPECT_EQ(back->meta->confidence, 0.85f);

  // A value written as text reads back too (keys then in byte order).
  const std::string via_value = to_json_text(block_to_value(sample_block()));
  // The reader does not depend on key order, and 0.8500000238418579 narrows to the float that
  // prints as 0.85, so the direct text comes out again.
  EXPECT_EQ(text_of(block_from_json(via_value).value(), write_block_json), block);
}

TEST(RecordsJsonTest, ArrayFormRoundTrips) {
  auto ref =
      ref_from_json("[\"b-abc12345\",\"pages/x.md#^b-def00000\",\"page_link\",\"[[x]]\",4,true]");
  ASSERT_TRUE(ref.ok()) << ref.error();
  EXPECT_EQ(text_of(*ref, write_ref_json), kRefText);

  // An enum may also be given as an object whose single key is the variant and whose value is
  // null, as flagged is here. The unset optional fields keep their places as null.
  auto meta = block_meta_from_json(
      "[\"b-abc12345\",\"llm_generated\",\"doc.pdf\",null,\"m1\",0.85,{\"flagged\":null},null,"
      "\"ann\",1700000000,1690000000]");
  ASSERT_TRUE(meta.ok()) << meta.error();
  EXPECT_EQ(text_of(*meta, write_block_meta_json), kMetaText);

  auto page = page_from_json(
      "[\"concepts/Foo.md\",\"Foo\",\"concept\",{\"b\":1,\"tags\":[\"a\"],"
      "\"a\":{\"z\":1,\"y\":null}},-5,18446744073709551615,\"" +
      std::string(64, 'a') + "\",true,null,1700000000]");
  ASSERT_TRUE(page.ok()) << page.error();
  EXPECT_EQ(text_of(*page, write_page_json), text_of(sample_page(), write_page_json));

  // Nested records in either form; the child as a 13-element array.
  const std::string block_array =
      "[\"b-abc12345\",\"pages/x.md\",null,1,0,\"heading\",2,null,null,\"Title\",3,10,11,"
      "[[\"b-child001\",\"pages/x.md\",\"b-abc12345\",0,1,\"code\",null,\"rust\",null,"
      "\"fn main() {}\",4,-1,12]],"
      "[[\"status\",\"done\"],[\"owner\",\"ann\"]],"
      "[[\"b-abc12345\",\"pages/x.md#^b-def00000\",\"page_link\",\"[[x]]\",4,true]]," +
      std::string(kMetaText) + "]";
  // The child stops after updated_at: its lists and meta are left out and take their defaults. The
  // outer block fills 17 places and ends with meta in object form, so both forms mix in one input.
  auto block = block_from_json(block_array);
  ASSERT_TRUE(block.ok()) << block.error();
  EXPECT_EQ(text_of(*block, write_block_json), text_of(sample_block(), write_block_json));
}

TEST(RecordsJsonTest, ListsOfRecords) {
  auto pages = pages_from_json("[" + text_of(sample_page(), write_page_json) + "," +
                               text_of(sample_page(), write_page_json) + "]");
  ASSERT_TRUE(pages.ok()) << pages.error();
  EXPECT_EQ(pages->size(), 2u);
  EXPECT_TRUE(blocks_from_json("[]").value().empty());
  // A wrong opening bracket is reported before it is consumed, hence column 0; the integer in the
  // next case is reported at its end, 132: one bracket, 129 characters of kRefText, a comma and
  // the digit.
  EXPECT_EQ(blocks_from_json("{}").error(),
            "invalid type: map, expected a sequence at line 1 column 0");
  EXPECT_EQ(refs_from_json(std::string("[") + kRefText + ",5]").error(),
            "invalid type: integer `5`, expected struct Ref at line 1 column 132");
}

TEST(RecordsJsonTest, OptionalFieldsReadFromNullAndAbsence) {
  // kind and parse_error are left out and become unset. The front matter is given as null because
  // it has to be present, even when it carries nothing.
  auto absent = page_from_json(
      "{\"id\":\"a.md\",\"title\":\"a\",\"frontmatter\":null,"
      "\"mtime_ns\":0,\"size_bytes\":0,\"content_hash\":\"h\","
      "\"has_unanchored_blocks\":false,\"indexed_at\":0}");
  ASSERT_TRUE(absent.ok()) << absent.error();
  EXPECT_FALSE(absent->kind);
  EXPECT_FALSE(absent->parse_error);
  EXPECT_TRUE(absent->frontmatter.is_null());
  auto nulls = page_from_json(
      "{\"id\":\"a.md\",\"title\":\"a\",\"kind\":null,\"frontmatter\":1,"
      "\"mtime_ns\":0,\"size_bytes\":0,\"content_hash\":\"h\","
      "\"has_unanchored_blocks\":false,\"parse_error\":null,"
      "\"indexed_at\":0}");
  ASSERT_TRUE(nulls.ok()) << nulls.error();
  EXPECT_FALSE(nulls->kind);
  EXPECT_EQ(nulls->frontmatter, JsonValue(1));

  auto meta = block_meta_from_json(
      "{\"block_id\":\"b\",\"source\":\"user_created\",\"verification\":\"unreviewed\","
      "\"created_at\":1}");
  ASSERT_TRUE(meta.ok()) << meta.error();
  EXPECT_FALSE(meta->reviewed_at);
  EXPECT_FALSE(meta->confidence);
  auto integral = block_meta_from_json(
      "{\"block_id\":\"b\",\"source\":\"user_created\",\"verification\":\"unreviewed\","
      "\"created_at\":1,\"confidence\":1}");
  EXPECT_EQ(integral.value().confidence, 1.0f);

  // Lists, meta and the optional texts are left out, and an unknown key with a value of its own is
  // skipped.
  auto block = block_from_json(
      "{\"id\":\"b\",\"page_id\":\"p\",\"position\":0,\"depth\":0,\"kind\":\"quote\","
      "\"content\":\"c\",\"src_line\":1,\"created_at\":0,\"updated_at\":0,\"extra\":[1]}");
  ASSERT_TRUE(block.ok()) << block.error();
  EXPECT_TRUE(block->children.empty());
  EXPECT_TRUE(block->properties.empty());
  EXPECT_TRUE(block->refs.empty());
  EXPECT_FALSE(block->meta);
  EXPECT_FALSE(block->parent_id);
  EXPECT_EQ(block->kind, BlockKind::Quote);
}

struct Case {
  std::string input;
  std::string message;
};

// Takes the reader as a template parameter, as the readers return different types. A fatal failure
// ends this call alone, so the test continues with its next list.
template <typename Reader>
void expect_errors(Reader read, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    auto r = read(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
}

TEST(RecordsJsonTest, PageAndRefReadingErrors) {
  // An open object that a case finishes; its length is part of the expected columns.
  const std::string page_head = "{\"id\":\"a.md\",\"title\":\"a\",";
  expect_errors(page_from_json,
                {
                    {page_head + "\"mtime_ns\":0,\"size_bytes\":0,\"content_hash\":\"h\","
                                 "\"has_unanchored_blocks\":false,\"indexed_at\":0}",
                     "missing field `frontmatter` at line 1 column 117"},
                    {page_head + "\"frontmatter\":null,\"mtime_ns\":0,\"size_bytes\":0,"
                                 "\"has_unanchored_blocks\":false,\"indexed_at\":0}",
                     "missing field `content_hash` at line 1 column 117"},
                    {page_head + "\"kind\":\"concepts\"}",
                     "unknown variant `concepts`, expected one of `daily`, `concept`, `source`, "
                     "`page`, `raw` at line 1 column 42"},
                    {"[\"a.md\",\"a\",null,null,0,0,\"h\",false,null]",
                     "invalid length 9, expected struct Page with 10 elements at line 1 column 41"},
                    {"\"page\"",
                     "invalid type: string \"page\", expected struct Page at line 1 "
                     "column 6"},
                });
  const std::string ref_head = "{\"src_block\":\"b\",\"target\":\"t\",\"kind\":\"tag\",";
  // The readers point at different places: a missing field at the closing brace, a duplicate at
  // the end of the repeated key, a bad value at its last character, and a surplus element at its
  // first, so null after the sixth element gives column 28. The array that is too short is refused
  // with the number of elements it has, 5.
  expect_errors(
      ref_from_json,
      {
          {ref_head + "\"raw_text\":\"#t\",\"src_offset\":0,\"resolved\":1}",
           "invalid type: integer `1`, expected a boolean at line 1 column 86"},
          {ref_head + "\"raw_text\":\"#t\",\"src_offset\":4294967296,\"resolved\":true}",
           "invalid value: integer `4294967296`, expected u32 at line 1 column 82"},
          {ref_head + "\"raw_text\":\"#t\",\"raw_text\":\"#t\"}",
           "duplicate field `raw_text` at line 1 column 69"},
          {ref_head + "\"raw_text\":\"#t\",\"src_offset\":0}",
           "missing field `resolved` at line 1 column 74"},
          {"[\"b\",\"t\",\"tag\",\"#t\",0,true,null]", "trailing characters at line 1 column 28"},
          {"[\"b\",\"t\",\"tag\",\"#t\",0]",
           "invalid length 5, expected struct Ref with 6 elements at line 1 column 22"},
          {"[\"b\",\"t\",\"page-link\",\"#t\",0,true]",
           "unknown variant `page-link`, expected one of `block_ref`, `page_link`, "
           "`embed`, `tag`, `heading`, `media` at line 1 column 20"},
      });
  auto extra =
      ref_from_json(ref_head + "\"raw_text\":\"#t\",\"id\":7,\"src_offset\":0,\"resolved\":false}");
  ASSERT_TRUE(extra.ok()) << extra.error();
  EXPECT_EQ(extra->kind, RefKind::Tag);
}

TEST(RecordsJsonTest, BlockAndMetaReadingErrors) {
  const std::string head =
      "{\"id\":\"b\",\"page_id\":\"p\",\"position\":0,\"depth\":0,\"kind\":\"quote\","
      "\"content\":\"c\",\"src_line\":1,\"created_at\":0,\"updated_at\":0,";
  // Thirteen elements up to updated_at with the bracket left open: closing it gives the shortest
  // accepted block, and four more fields can follow. Twelve are refused below.
  const std::string row13 = "[\"b\",\"p\",null,0,0,\"heading\",1,null,null,\"c\",1,0,0";
  EXPECT_TRUE(block_from_json(row13 + "]").ok());
  // 256 is one above the u8 maximum. Errors inside refs and meta name the field of the nested
  // record but count columns over the whole text. The last case has 18 elements: 13, then three
  // lists and null for meta, so the 1 at column 65 is surplus.
  expect_errors(
      block_from_json,
      {
          // Required fields are checked in declaration order.
          {"{\"id\":\"b\",\"page_id\":\"p\"}", "missing field `position` at line 1 column 24"},
          {"{\"id\":\"b\",\"page_id\":\"p\",\"position\":0,\"depth\":0,\"content\":\"c\","
           "\"src_line\":1,\"created_at\":0,\"updated_at\":0}",
           "missing field `kind` at line 1 column 104"},
          {"[\"b\",\"p\",null,0,0,\"heading\",1,null,null,\"c\",1,0]",
           "invalid length 12, expected struct Block with 17 elements at line 1 column 48"},
          {head + "\"properties\":[[\"k\"]]}",
           "invalid length 1, expected a tuple of size 2 at line 1 column 138"},
          {head + "\"properties\":{\"k\":\"v\"}}",
           "invalid type: map, expected a sequence at line 1 column 132"},
          {head + "\"children\":null}",
           "invalid type: null, expected a sequence at line 1 column 134"},
          {head + "\"heading_level\":256}",
           "invalid value: integer `256`, expected u8 at line 1 column 138"},
          {head + "\"refs\":[{}]}", "missing field `src_block` at line 1 column 129"},
          {head + "\"meta\":{\"block_id\":\"b\"}}", "missing field `source` at line 1 column 142"},
          {row13 + ",[],[],[],null,1]", "trailing characters at line 1 column 65"},
      });
  // created_at is the eleventh element and has no default, so ten are too few even though the
  // places before it are filled.
  expect_errors(
      block_meta_from_json,
      {
          {"[\"b\",\"user_created\",null,null,null,null,\"approved\",null,null,null]",
           "invalid length 10, expected struct BlockMeta with 11 elements at line 1 "
           "column 66"},
          {"{\"block_id\":\"b\",\"source\":\"User_created\"}",
           "unknown variant `User_created`, expected one of `direct_extract`, "
           "`llm_generated`, `user_created` at line 1 column 39"},
          {"{\"block_id\":\"b\",\"source\":\"user_created\",\"verification\":\"ok\"}",
           "unknown variant `ok`, expected one of `unreviewed`, `approved`, "
           "`rejected`, `flagged` at line 1 column 59"},
          {"{\"block_id\":\"b\",\"source\":\"user_created\",\"verification\":\"approved\","
           "\"created_at\":0,\"confidence\":\"0.5\"}",
           "invalid type: string \"0.5\", expected f32 at line 1 column 99"},
      });
}

TEST(RecordsJsonTest, BlockTreeDeeperThanTheLimitIsWrittenButNotRead) {
  auto chain = [](int depth) {
    Block root;
    root.id = "b-0";
    // The pointer walks down the chain. It stays valid because a list gets a single element and is
    // not touched once the pointer has moved into it.
    Block* at = &root;
    for (int i = 1; i < depth; ++i) {
      at->children.emplace_back();
      at = &at->children.back();
      at->id = "b-" + std::to_string(i);
    }
    return root;
  };
  // Block n of the chain is an object on level 2n-1 and its (empty) lists
  // are on level 2n, so 63 blocks fit into 127 levels.
  const std::string ok_text = text_of(chain(63), write_block_json);
  EXPECT_TRUE(block_from_json(ok_text).ok());
  // By the same count block 64 is on level 127 and its empty lists on 128, one too many. The
  // writer still produces the text, so a tree can be written that cannot be read back.
  const std::string deep_text = text_of(chain(64), write_block_json);
  auto deep = block_from_json(deep_text);
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.error().find("recursion limit exceeded at line 1 column "), std::string::npos)
      << deep.error();
}

TEST(RecordsEnumsTest, TextsAndDatabaseParsing) {
  EXPECT_EQ(to_text(BlockKind::ListItem), "list_item");
  EXPECT_EQ(to_text(RefKind::PageLink), "page_link");
  EXPECT_EQ(to_text(Provenance::DirectExtract), "direct_extract");
  EXPECT_EQ(to_text(VerificationStatus::Flagged), "flagged");
  EXPECT_EQ(to_text(PageKind::Concept), "concept");
  // Parsing wants the exact stored text: a capital, a hyphen for the underscore or a trailing
  // space gives no value instead of a guess.
  EXPECT_EQ(parse_block_kind("math"), BlockKind::Math);
  EXPECT_EQ(parse_block_kind("Heading"), std::nullopt);
  EXPECT_EQ(parse_block_kind(""), std::nullopt);
  EXPECT_EQ(parse_ref_kind("page_link"), RefKind::PageLink);
  EXPECT_EQ(parse_ref_kind("page-link"), std::nullopt);
  EXPECT_EQ(parse_verification_status("approved"), VerificationStatus::Approved);
  EXPECT_EQ(parse_verification_status("approved "), std::nullopt);
}

TEST(RecordsEnumsTest, PageKindFromPath) {
  // The first path component decides, in upper or lower case and with either slash as separator.
  // It has to match in full: daily alone counts, daily.md and the singular concept do not, and a
  // path that starts with a slash has no kind.
  const std::pair<const char*, std::optional<PageKind>> cases[] = {
      {"Concepts/Foo.md", PageKind::Concept},
      {"concepts\\foo.md", PageKind::Concept},
      {"pages/a/b.md", PageKind::Page},
      {"RAW/x.md", PageKind::Raw},
      {"daily/2024-01-01.md", PageKind::Daily},
      {"sources\\a.md", PageKind::Source},
      {"daily", PageKind::Daily},
      {"concept/x.md", std::nullopt},
      {"notes/x.md", std::nullopt},
      {"daily.md", std::nullopt},
      {"", std::nullopt},
      {"/daily/x.md", std::nullopt},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(page_kind_from_path(path), kind) << path;
}

}  // namespace
}  // namespace wiki
