/*
 * Checks the exact text that the JSON writer and its number formatters produce, so a change in
 * escaping, spacing or digits shows up as a string mismatch. Output is made both by direct calls
 * on JsonWriter, which appends to a string the test owns, and from value trees given to
 * to_json_text or to_json_pretty.
 */
#include "wiki_engine/json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "wiki_engine/json/codec.h"

namespace wiki {
namespace {

// Control bytes that have a short escape use it, and the others become four lowercase hex digits,
// as 0x1f does. Slash, 0x7f and UTF-8 bytes pass through unchanged.
TEST(JsonWriterTest, EscapesOnlyQuotesBackslashesAndControls) {
  std::string out;
  append_json_string("\x01\t/\xc3\xa9\"\\\b\f\n\r\x1f\x7f", out);
  EXPECT_EQ(out, "\"\\u0001\\t/\xc3\xa9\\\"\\\\\\b\\f\\n\\r\\u001f\x7f\"");
}

// The digits are the fewest that identify the value in its own width, so 0.85f prints as 0.85 but
// the same value widened to double needs 0.8500000238418579. The switch to an exponent also
// depends on the width: 1e13 has one as a float, while 1e15 is still written out as a double.
TEST(JsonWriterTest, FloatsInShortestForm) {
  struct F32Case {
    float value;
    const char* text;
  };
  const F32Case f32_cases[] = {
      {0.85f, "0.85"},   {0.9f, "0.9"},         {1.0f, "1.0"},
      {-2.5f, "-2.5"},   {1e12f, "1000000000000.0"}, {1e13f, "1e13"},
      {1e-6f, "0.000001"}, {1e-7f, "1e-7"},   {0.0f, "0.0"},
  };
  for (const F32Case& c : f32_cases) EXPECT_EQ(format_f32(c.value), c.text) << c.text;

  struct F64Case {
    double value;
    const char* text;
  };
  const F64Case f64_cases[] = {
      {static_cast<double>(0.85f), "0.8500000238418579"},
      {static_cast<double>(0.9f), "0.8999999761581421"},
      {1.0, "1.0"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1e20, "1e20"},
      {1.5e300, "1.5e300"},
      {0.0001, "0.0001"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {-0.0, "-0.0"},
      {5e-324, "5e-324"},
  };
  for (const F64Case& c : f64_cases) EXPECT_EQ(format_f64(c.value), c.text) << c.text;
}

TEST(JsonWriterTest, NonFiniteNumbersAreNull) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::string out;
  JsonWriter w(out);
  w.begin_array();
  w.f32_value(nan);
  w.f32_value(-inf);
  w.f64_value(std::numeric_limits<double>::quiet_NaN());
  w.value(JsonValue(std::numeric_limits<double>::infinity()));
  w.end_array();
  EXPECT_EQ(out, "[null,null,null,null]");
  // The tree itself holds null for NaN. A finite float is widened to double on its way into the
  // tree, hence the long digits.
  EXPECT_TRUE(to_json_value(nan).is_null());
  EXPECT_EQ(to_json_text(to_json_value(0.85f)), "0.8500000238418579");
}

TEST(JsonWriterTest, IntegersKeepTheirSign) {
  JsonValue v = JsonValue::array({JsonValue(std::numeric_limits<uint64_t>::max()),
                                   JsonValue(std::numeric_limits<int64_t>::min()),
                                   JsonValue(0), JsonValue(-7)});
  EXPECT_EQ(to_json_text(v), "[18446744073709551615,-9223372036854775808,0,-7]");
}

// Empty containers stay on one line, and no newline follows the last brace. Members are given as
// b, a, c but come out sorted by key.
TEST(JsonWriterTest, PrettyLayout) {
  JsonValue v = {{"b", JsonValue::array({1, "x"})},
                 {"a", 1},
                 {"c", JsonValue::array()},
                 {"d", JsonValue::object()},
                 {"e", {{"k", nullptr}}}};
  EXPECT_EQ(to_json_pretty(v),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [\n"
            "    1,\n"
            "    \"x\"\n"
            "  ],\n"
            "  \"c\": [],\n"
            "  \"d\": {},\n"
            "  \"e\": {\n"
            "    \"k\": null\n"
            "  }\n"
            "}");
  EXPECT_EQ(to_json_pretty(JsonValue::array()), "[]");
  EXPECT_EQ(to_json_text(v), "{\"a\":1,\"b\":[1,\"x\"],\"c\":[],\"d\":{},\"e\":{\"k\":null}}");
}

}  // namespace
}  // namespace wiki
