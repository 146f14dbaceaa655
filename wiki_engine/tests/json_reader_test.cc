/*
 * Feeds JSON text to parse_json and checks either the exact error text or the value that comes
 * back. Failures are compared as whole strings, so wording, line and column are fixed together.
 * Values are checked through typed getters and by writing them back with to_json_text, so those
 * tests depend on the writer as well.
 */
#include "wiki_engine/json/reader.h"

#include <gtest/gtest.h>

#include <string>

#include "wiki_engine/json/writer.h"

namespace wiki {
namespace {

struct ErrorCase {
  std::string input;
  std::string message;
};

// The column is the number of bytes read on the current line when the error is raised. An
// unexpected byte is counted: in [1,] the bracket is the fourth byte, so the column is 4. Running
// out of input adds nothing, so [1,2 also reports 4. Bad UTF-8 is reported once the closing quote
// has been read, hence column 3 for the string holding 0xff. A newline read where a letter was
// expected moves the position to the next line at column 0.
TEST(JsonReaderTest, SyntaxErrorsCarryTheirPosition) {
  const ErrorCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1} x", "trailing characters at line 1 column 9"},
      {"[1,2]]", "trailing characters at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[,1]", "expected value at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                    "column 3"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1ex", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      // Lines count from 1; a column counts the bytes of its line.
      {"[\n1,\n]", "trailing comma at line 3 column 1"},
      {"{\n  \"a\": tru\n}", "expected ident at line 3 column 0"},
  };
  for (const ErrorCase& c : cases) {
    auto r = parse_json(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
}

TEST(JsonReaderTest, NestingStopsAt127Levels) {
  // Wraps the number 1 in the given number of containers. An object level opens with five bytes
  // and an array level with one, which decides the columns expected below.
  auto nested = [](int levels, char open, std::string_view close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open == '[' ? "[" : "{\"a\":";
    text += "1";
    for (int i = 0; i < levels; ++i) text += close;
    return text;
  };
  EXPECT_TRUE(parse_json(nested(127, '[', "]")).ok());
  EXPECT_TRUE(parse_json(nested(127, '{', "}")).ok());
  auto arrays = parse_json(nested(128, '[', "]"));
  ASSERT_FALSE(arrays.ok());
  EXPECT_EQ(arrays.error(), "recursion limit exceeded at line 1 column 128");
  // 127 object levels open with 635 bytes, so the brace of level 128 is byte 636.
  auto objects = parse_json(nested(128, '{', "}"));
  ASSERT_FALSE(objects.ok());
  EXPECT_EQ(objects.error(), "recursion limit exceeded at line 1 column 636");
}

// Integers keep an exact type where one fits: 18446744073709551615 stays unsigned, and one more
// becomes a double. -0 becomes a double too, since an integer zero has no sign to keep.
TEST(JsonReaderTest, ReadsGenericValues) {
  auto r = parse_json(
      " {\"b\": [true, false, null], \"a\": \"x\\u00e9\\ud83d\\ude00\\n\\/\", \"c\": -0, "
      "\"d\": 18446744073709551615, \"e\": 18446744073709551616, \"f\": -9223372036854775808, "
      "\"g\": 1.5e3, \"h\": {}} ");
  ASSERT_TRUE(r.ok()) << r.error();
  const JsonValue& v = *r;
  EXPECT_EQ(v["a"].get<std::string>(), "x\xc3\xa9\xf0\x9f\x98\x80\n/");
  EXPECT_TRUE(v["c"].is_number_float());
  EXPECT_TRUE(std::signbit(v["c"].get<double>()));
  EXPECT_TRUE(v["d"].is_number_unsigned());
  EXPECT_EQ(v["d"].get<uint64_t>(), 18446744073709551615u);
  EXPECT_TRUE(v["e"].is_number_float());
  EXPECT_TRUE(v["f"].is_number_integer() && !v["f"].is_number_unsigned());
  EXPECT_EQ(v["f"].get<int64_t>(), INT64_MIN);
  // Keys come out in byte order whatever the input order was.
  EXPECT_EQ(to_json_text(v),
            "{\"a\":\"x\xc3\xa9\xf0\x9f\x98\x80\\n/\",\"b\":[true,false,null],\"c\":-0.0,"
            "\"d\":18446744073709551615,\"e\":1.8446744073709552e19,"
            "\"f\":-9223372036854775808,\"g\":1500.0,\"h\":{}}");
}

// The second value replaces the first, and the duplicate raises no error.
TEST(JsonReaderTest, RepeatedKeyInGenericValueKeepsTheLastValue) {
  auto r = parse_json("{\"a\":1,\"a\":2}");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(to_json_text(*r), "{\"a\":2}");
}

// Underflow is not an error, unlike the overflow of 1e400: the result is zero and its sign
// survives. 0e999999 is zero because its digits are zero, however large the exponent.
TEST(JsonReaderTest, TinyNumbersReadAsZero) {
  auto r = parse_json("[1e-400, -1e-400, 0e999999]");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(to_json_text(*r), "[0.0,-0.0,0.0]");
}

}  // namespace
}  // namespace wiki
