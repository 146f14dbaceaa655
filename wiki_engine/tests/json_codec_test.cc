// The record codec on a small record that has one field of each rule:
// required, optional, defaulted (also before a required one), defaulted
// to true, a range-checked integer, an f32 and a list of pairs.
#include "wiki_engine/json/record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wiki_engine/records/enums_json.h"

namespace wiki {
namespace {

// The member initialisers matter only for a Probe built by hand; what a reader does about an
// absent key is set in the field list below.
struct Probe {
  std::string name;
  std::optional<std::string> hash;
  uint8_t level = 0;
  std::optional<float> score;
  std::vector<std::pair<std::string, std::string>> props;
  bool keep = true;
};

}  // namespace

// A specialisation has to stand in a namespace that encloses its template, so the unnamed
// namespace is closed before this and opened again after it.
template <>
struct RecordTraits<Probe> {
  // Appears in messages, as in "expected struct Probe".
  static constexpr std::string_view name = "Probe";
  // The order of this tuple is both the position of each field in the array form and the order of
  // writing. The defaulted hash stands before the required level on purpose, so that a short array
  // has to pass over one field and fail at the next.
  static inline const auto fields = std::make_tuple(
      field("name", &Probe::name), defaulted_field("hash", &Probe::hash),
      field("level", &Probe::level), optional_field("score", &Probe::score),
      defaulted_field("props", &Probe::props), defaulted_field("keep", &Probe::keep, true));
};

namespace {

// An input and the exact message it must give, used for the record and for the enumeration alike.
struct Case {
  std::string input;
  std::string message;
};

TEST(JsonCodecTest, ReadsBothFormsWithDefaults) {
  // The keys are out of order and "extra" is no field: its nested value has to be skipped whole
  // for the reader to find the end of the object.
  auto object = read_json_text<Probe>("{\"level\":3,\"name\":\"a\",\"extra\":{\"deep\":[1,{}]}}");
  ASSERT_TRUE(object.ok()) << object.error();
  EXPECT_EQ(object->name, "a");
  EXPECT_EQ(object->level, 3);
  EXPECT_FALSE(object->hash);
  EXPECT_FALSE(object->score);
  EXPECT_TRUE(object->props.empty());
  EXPECT_TRUE(object->keep);

  // Five of six elements are given, so keep falls back to true. 255 is the largest level that
  // fits, and the integer 1 is accepted for the float.
  auto array = read_json_text<Probe>("[\"a\", \"h\", 255, 1, [[\"k\", \"v\"]]]");
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->hash, "h");
  EXPECT_EQ(array->level, 255);
  EXPECT_EQ(array->score, 1.0f);
  ASSERT_EQ(array->props.size(), 1u);
  EXPECT_EQ(array->props[0], std::make_pair(std::string("k"), std::string("v")));
  EXPECT_TRUE(array->keep);

  // An explicit null reads as empty for both optional members, whichever kind of field declares
  // them.
  auto nulls = read_json_text<Probe>("{\"name\":\"a\",\"level\":0,\"hash\":null,\"score\":null}");
  ASSERT_TRUE(nulls.ok()) << nulls.error();
  EXPECT_FALSE(nulls->hash);
  EXPECT_FALSE(nulls->score);
}

TEST(JsonCodecTest, TextErrorsNameWhatAndWhere) {
  // This prefix is 22 characters long, so whatever is added starts at column 23. That makes the
  // columns below easy to check: in "keep":null the key and colon end at 29 and null at 33.
  const std::string base = "{\"name\":\"a\",\"level\":1,";
  // The column is that of the last character read: the closing brace for a missing field, the end
  // of the second key for a duplicate. A list or map of the wrong type is reported one column
  // before its opening bracket, as with props at 30. A default covers an absent key only, so null
  // for keep or props is an error. The array ["n"] takes name, passes over hash and fails at index
  // 2, hence "invalid length 2".
  const Case cases[] = {
      {"{\"level\":1}", "missing field `name` at line 1 column 11"},
      {"{\"name\":\"a\",\"name\":\"b\"}", "duplicate field `name` at line 1 column 18"},
      {"{\"name\":5}", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {"{\"name\":\"a\",\"level\":300}",
       "invalid value: integer `300`, expected u8 at line 1 column 23"},
      {"{\"name\":\"a\",\"level\":-1}",
       "invalid value: integer `-1`, expected u8 at line 1 column 22"},
      {"{\"name\":\"a\",\"level\":2.5}",
       "invalid type: floating point `2.5`, expected u8 at line 1 column 23"},
      {"{\"name\":\"a\",\"level\":[1]}", "invalid type: sequence, expected u8 at line 1 column 20"},
      {base + "\"keep\":null}", "invalid type: null, expected a boolean at line 1 column 33"},
      {base + "\"score\":\"1\"}",
       "invalid type: string \"1\", expected f32 at line 1 column 33"},
      {base + "\"props\":null}", "invalid type: null, expected a sequence at line 1 column 34"},
      {base + "\"props\":{}}", "invalid type: map, expected a sequence at line 1 column 30"},
      {base + "\"props\":[\"k\"]}",
       "invalid type: string \"k\", expected a tuple of size 2 at line 1 column 34"},
      {base + "\"props\":[[\"k\"]]}",
       "invalid length 1, expected a tuple of size 2 at line 1 column 36"},
      {base + "\"props\":[[\"k\",\"v\",\"w\"]]}", "trailing characters at line 1 column 41"},
      {base + "\"props\":[[\"k\",]]}", "trailing comma at line 1 column 37"},
      {base + "\"x\":[1,}", "expected value at line 1 column 30"},
      {"\"x\"", "invalid type: string \"x\", expected struct Probe at line 1 column 3"},
      {"5", "invalid type: integer `5`, expected struct Probe at line 1 column 1"},
      {"null", "invalid type: null, expected struct Probe at line 1 column 4"},
      // Array form: the defaulted hash may be passed over, the level may not.
      {"[\"n\"]", "invalid length 2, expected struct Probe with 6 elements at line 1 column 5"},
      {"[]", "invalid length 0, expected struct Probe with 6 elements at line 1 column 2"},
      {"[\"a\",null,1,null,[],true,1]", "trailing characters at line 1 column 26"},
      {"[\"a\",null,1,null,[],true,]", "trailing comma at line 1 column 26"},
      {"[\"a\",null,1,null,[],true] 1", "trailing characters at line 1 column 27"},
  };
  for (const Case& c : cases) {
    auto r = read_json_text<Probe>(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
}

// The same rules applied to a value parsed beforehand, where no position is known any more.
// Overlong arrays read differently too: a value knows its full length and reports 7, while the
// text reader stops at the first extra element with "trailing characters".
TEST(JsonCodecTest, ValueErrorsCarryNoPosition) {
  const Case cases[] = {
      {"[\"n\"]", "invalid length 2, expected struct Probe with 6 elements"},
      {"[\"a\",null,1,null,[],true,1]", "invalid length 7, expected fewer elements in array"},
      {"{\"level\":1}", "missing field `name`"},
      {"{\"name\":\"a\",\"level\":256}", "invalid value: integer `256`, expected u8"},
      {"{\"name\":\"a\",\"level\":1,\"props\":[[\"k\"]]}",
       "invalid length 1, expected a tuple of size 2"},
      {"{\"name\":\"a\",\"level\":1,\"props\":[[\"k\",\"v\",\"w\"]]}",
       "invalid length 3, expected fewer elements in array"},
      {"{\"name\":\"a\",\"level\":1,\"props\":[5]}",
       "invalid type: integer `5`, expected a tuple of size 2"},
      {"{\"name\":\"a\",\"level\":1,\"keep\":null}", "invalid type: null, expected a boolean"},
      {"true", "invalid type: boolean `true`, expected struct Probe"},
  };
  for (const Case& c : cases) {
    auto v = parse_json(c.input);
    // The input must be valid JSON by itself, so the error checked below can only come from
    // reading the record.
    ASSERT_TRUE(v.ok()) << v.error();
    auto r = read_json_value<Probe>(*v);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
  // Four elements end the array at score, so props and keep take their defaults.
  auto ok = read_json_value<Probe>(*parse_json("[\"a\",null,1,2.5]"));
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->score, 2.5f);
  EXPECT_TRUE(ok->keep);
}

// Empty members are written as well, hash as null. Written directly, keys follow the field list
// and the float keeps its short form 0.85; by way of a JsonValue, keys are sorted and the float is
// widened to the double 0.8500000238418579.
TEST(JsonCodecTest, WritesEveryKeyInDeclarationOrder) {
  Probe p;
  p.name = "a";
  p.level = 2;
  p.score = 0.85f;
  p.props = {{"k", "v"}};
  std::string text;
  write_json_text(p, text);
  EXPECT_EQ(text,
            "{\"name\":\"a\",\"hash\":null,\"level\":2,\"score\":0.85,\"props\":[[\"k\",\"v\"]],"
            "\"keep\":true}");
  EXPECT_EQ(to_json_text(to_json_value(p)),
            "{\"hash\":null,\"keep\":true,\"level\":2,\"name\":\"a\",\"props\":[[\"k\",\"v\"]],"
            "\"score\":0.8500000238418579}");
  std::string pretty;
  write_json_pretty(p, pretty);
  EXPECT_EQ(pretty,
            "{\n  \"name\": \"a\",\n  \"hash\": null,\n  \"level\": 2,\n  \"score\": 0.85,\n"
            "  \"props\": [\n    [\n      \"k\",\n      \"v\"\n    ]\n  ],\n  \"keep\": true\n}");
  // The short form loses nothing: 0.85 reads back to the identical 32-bit float, so an exact
  // comparison is right.
  auto back = read_json_text<Probe>(pretty);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->score, 0.85f);
}

// The object is one level itself, so 126 arrays inside it make 127 and pass, and one more fails.
// The prefix up to the colon after "x" has 26 characters, which puts the 127th bracket at column
// 153.
TEST(JsonCodecTest, SkippedValuesCountTowardsTheNestingLimit) {
  auto with_extra = [](int levels) {
    return "{\"name\":\"a\",\"level\":1,\"x\":" + std::string(levels, '[') +
           std::string(levels, ']') + "}";
  };
  EXPECT_TRUE(read_json_text<Probe>(with_extra(126)).ok());
  auto r = read_json_text<Probe>(with_extra(127));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 153");
}

// A variant may be written as a string or as a map with that one key and null. Names are
// case-sensitive, so "Approved" is unknown.
TEST(JsonCodecTest, EnumerationForms) {
  for (const char* text : {"\"approved\"", "{\"approved\":null}", " { \"approved\" : null } "}) {
    auto r = read_json_text<VerificationStatus>(text);
    ASSERT_TRUE(r.ok()) << text << ": " << r.error();
    EXPECT_EQ(*r, VerificationStatus::Approved);
    auto v = read_json_value<VerificationStatus>(*parse_json(text));
    ASSERT_TRUE(v.ok()) << text << ": " << v.error();
    EXPECT_EQ(*v, VerificationStatus::Approved);
  }
  const std::string unknown =
      "unknown variant `Approved`, expected one of `unreviewed`, `approved`, `rejected`, "
      "`flagged`";
  // The text reader meets problems as it goes: with two keys it fails after the first null, at
  // column 16, where it expected the closing brace. The row with the bare 1 as key is not valid
  // JSON, so it has no counterpart among the value cases.
  const Case text_cases[] = {
      {"\"Approved\"", unknown + " at line 1 column 10"},
      {"{\"Approved\":null}", unknown + " at line 1 column 11"},
      {"1", "expected value at line 1 column 1"},
      {"null", "expected value at line 1 column 1"},
      {"[\"approved\"]", "expected value at line 1 column 1"},
      {"{}", "expected value at line 1 column 2"},
      {"{\"approved\":1}", "invalid type: integer `1`, expected unit at line 1 column 13"},
      {"{\"approved\":null,\"flagged\":null}", "expected value at line 1 column 16"},
      {"{1:null}", "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
  };
  for (const Case& c : text_cases) {
    auto r = read_json_text<VerificationStatus>(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
  // Here the number of keys is checked before the name, so an empty map and one with two keys give
  // the same message.
  const Case value_cases[] = {
      {"\"Approved\"", unknown},
      {"{\"Approved\":null}", unknown},
      {"{}", "invalid value: map, expected map with a single key"},
      {"{\"approved\":null,\"flagged\":null}", "invalid value: map, expected map with a single key"},
      {"1", "invalid type: integer `1`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"{\"approved\":1}", "invalid type: integer `1`, expected unit"},
  };
  for (const Case& c : value_cases) {
    auto r = read_json_value<VerificationStatus>(*parse_json(c.input));
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
}

TEST(JsonCodecTest, IntegerRangesFromValues) {
  // The largest 32-bit value is accepted and the next one refused, so the number is not wrapped to
  // 0.
  EXPECT_EQ(read_json_value<uint32_t>(JsonValue(4294967295u)).value(), 4294967295u);
  EXPECT_EQ(read_json_value<uint32_t>(JsonValue(uint64_t{4294967296})).error(),
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(read_json_value<uint64_t>(JsonValue(-1)).error(),
            "invalid value: integer `-1`, expected u64");
  // This is 2 to the power 63, one more than the largest signed 64-bit value.
  EXPECT_EQ(read_json_value<int64_t>(JsonValue(uint64_t{9223372036854775808u})).error(),
            "invalid value: integer `9223372036854775808`, expected i64");
  // A non-negative number built as signed reads like an unsigned one.
  EXPECT_EQ(read_json_value<uint8_t>(JsonValue(7)).value(), 7);
  EXPECT_EQ(read_json_value<float>(JsonValue(1)).value(), 1.0f);
  // 16777217 is 2 to the power 24 plus 1, which a 32-bit float cannot hold; it is rounded to
  // 16777216 and not refused.
  EXPECT_EQ(read_json_text<float>("16777217").value(), 16777216.0f);
}

}  // namespace
}  // namespace wiki
