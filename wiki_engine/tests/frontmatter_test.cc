/*
 * Checks how YAML becomes JSON and how a leading block between "---" lines is cut from a page. Two
 * tables drive the parameterised suites, and two single tests cover alias growth and nesting
 * depth. The layers treat failure differently: yaml_to_json returns no value for YAML it cannot
 * convert, while split_front_matter still removes the block and reports null.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "wiki_engine/parser/front_matter.h"

namespace wiki {
namespace {

struct YamlCase {
  // Becomes part of the test's name, so it must be unique in its table and made of letters, digits
  // or underscores.
  const char* name;
  const char* yaml;
  std::optional<const char*> json;  // none: the YAML cannot become JSON
};

class YamlToJsonTest : public ::testing::TestWithParam<YamlCase> {};

TEST_P(YamlToJsonTest, Converts) {
  std::optional<JsonValue> got = yaml_to_json(GetParam().yaml);
  if (!GetParam().json) {
    // The message is built only when the check fails, which means that got holds a value by then.
    EXPECT_FALSE(got.has_value()) << got->dump();
    return;
  }
  ASSERT_TRUE(got.has_value());
  JsonValue want = JsonValue::parse(*GetParam().json);
  EXPECT_EQ(*got, want) << got->dump() << " vs " << want.dump();
  // Integers stay integers, floats floats.
  EXPECT_EQ(got->dump(), want.dump());
}

// Plain words follow the YAML 1.2 core schema: "yes" and "on" are strings, 012 is decimal 12, 0o17
// is 8 + 7 = 15, and hexadecimal takes no sign. Integers reach up to the largest unsigned 64-bit
// value; one more fails and does not turn into a float. Infinity and NaN have no JSON form. Keys
// keep their written text, so "~" stays "~" and is not null.
INSTANTIATE_TEST_SUITE_P(
    CoreSchema, YamlToJsonTest,
    ::testing::Values(
        YamlCase{"Booleans", "a: true\nb: False\nc: TRUE\nd: false",
                 R"({"a":true,"b":false,"c":true,"d":false})"},
        YamlCase{"Nulls", "a: null\nb: ~\nc:\nd: NULL", R"({"a":null,"b":null,"c":null,"d":null})"},
        YamlCase{"Integers", "a: 12\nb: -3\nc: +7\nd: 0o17\ne: 0x1F\nf: 012",
                 R"({"a":12,"b":-3,"c":7,"d":15,"e":31,"f":12})"},
        YamlCase{"BigIntegers", "a: 18446744073709551615\nb: -9223372036854775808",
                 R"({"a":18446744073709551615,"b":-9223372036854775808})"},
        YamlCase{"Floats", "a: 1.5\nb: -0.25\nc: 1e3\nd: .5\ne: 2.",
                 R"({"a":1.5,"b":-0.25,"c":1000.0,"d":0.5,"e":2.0})"},
        YamlCase{"OneOneWordsStayStrings", "a: yes\nb: no\nc: on\nd: 1_000\ne: 0b11\nf: -0x1",
                 R"({"a":"yes","b":"no","c":"on","d":"1_000","e":"0b11","f":"-0x1"})"},
        YamlCase{"QuotedScalarsAreStrings", "a: '12'\nb: \"true\"\nc: |\n  x\n",
                 R"({"a":"12","b":"true","c":"x\n"})"},
        YamlCase{"CoreTags", "a: !!str 12\nb: !!float 3\nc: !!int 4\nd: ! 5",
                 R"({"a":"12","b":3.0,"c":4,"d":"5"})"},
        YamlCase{"Nested", "tags: [a, b]\nmeta:\n  n: 1\n  list:\n    - x\n    - {y: 2}",
                 R"({"meta":{"list":["x",{"y":2}],"n":1},"tags":["a","b"]})"},
        YamlCase{"ScalarKeysKeepTheirText", "1: a\ntrue: b\n~: c",
                 R"({"1":"a","true":"b","~":"c"})"},
        YamlCase{"Aliases", "base: &b {k: 1}\ncopy: *b", R"({"base":{"k":1},"copy":{"k":1}})"},
        YamlCase{"TopLevelScalar", "just text", R"("just text")"},
        YamlCase{"EmptyIsNull", "", "null"}, YamlCase{"CommentsOnlyIsNull", "# nothing", "null"},
        YamlCase{"Infinity", "a: .inf", std::nullopt},
        YamlCase{"NegativeInfinity", "a: -.Inf", std::nullopt},
        YamlCase{"NotANumber", "a: .nan", std::nullopt},
        YamlCase{"FloatOverflow", "a: 1e999", std::nullopt},
        YamlCase{"IntegerOverflow", "a: 18446744073709551616", std::nullopt},
        YamlCase{"DuplicateKeys", "a: 1\nb: 2\na: 3", std::nullopt},
        YamlCase{"NestedDuplicateKeys", "m:\n  k: 1\n  k: 1", std::nullopt},
        YamlCase{"ComplexKey", "? [a, b]\n: 1", std::nullopt},
        YamlCase{"MappingKey", "? {a: 1}\n: 1", std::nullopt},
        YamlCase{"UnknownTag", "a: !custom x", std::nullopt},
        YamlCase{"TagNotMatchingText", "a: !!int abc", std::nullopt},
        YamlCase{"UndefinedAlias", "a: *nowhere", std::nullopt},
        YamlCase{"TwoDocuments", "a: 1\n--- \nb: 2", std::nullopt},
        YamlCase{"SyntaxError", "a: [1, 2", std::nullopt},
        YamlCase{"BadIndentation", "a:\n  b: 1\n c: 2", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each line holds ten aliases of the line before. "a" has 10 items, "b" stands for 100, and "h"
// for 10^8, all from a few hundred bytes of text, so expansion must stop early.
TEST(YamlToJson, AliasExpansionIsBounded) {
  std::string yaml = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'h'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    yaml += std::string(1, c) + ": &" + std::string(1, c) + " [*" + prev + ", *" + prev + ", *" +
            prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev +
            ", *" + prev + ", *" + prev + "]\n";
  }
  EXPECT_FALSE(yaml_to_json(yaml).has_value());
}

TEST(YamlToJson, DeepNestingFails) {
  // 126 levels pass and 200 fail; the exact limit in between is not fixed by this test.
  EXPECT_TRUE(yaml_to_json(std::string(126, '[') + std::string(126, ']')).has_value());
  EXPECT_FALSE(yaml_to_json(std::string(200, '[') + std::string(200, ']')).has_value());
}

struct SplitCase {
  const char* name;
  const char* text;
  const char* value;  // JSON
  const char* body;
  // Lines taken by the block, both fences included, or 0 if there is no block. Line n of the body
  // is therefore line n + line_count of the page.
  uint32_t line_count;
};

class SplitFrontMatterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFrontMatterTest, Splits) {
  FrontMatter fm = split_front_matter(GetParam().text);
  EXPECT_EQ(fm.value, JsonValue::parse(GetParam().value));
  EXPECT_EQ(fm.body, GetParam().body);
  EXPECT_EQ(fm.line_count, GetParam().line_count);
}

// Blanks, tabs and a carriage return around a fence are ignored. Without a closing line the whole
// text is the body, and nothing is cut. The first closing line ends the block, so later "---"
// lines belong to the body. Only the closing fence's own line end is removed: an empty line after
// it stays in the body.
INSTANTIATE_TEST_SUITE_P(
    FrontMatter, SplitFrontMatterTest,
    ::testing::Values(
        SplitCase{"None", "# Title\n", "null", "# Title\n", 0},
        SplitCase{"Simple", "---\na: 1\n---\nbody\n", R"({"a":1})", "body\n", 3},
        SplitCase{"CrLfAndSpacesAroundFences", " --- \r\na: x\r\nb: y\r\n---\t\r\nbody",
                  R"({"a":"x","b":"y"})", "body", 4},
        SplitCase{"ClosingLineLastWithoutLineFeed", "---\na: 1\n---", R"({"a":1})", "", 3},
        SplitCase{"ClosingLineLastWithCarriageReturn", "---\na: 1\n---\r", R"({"a":1})", "", 3},
        SplitCase{"BodyKeepsItsFirstEmptyLine", "---\na: 1\n---\r\n\r\nbody", R"({"a":1})",
                  "\r\nbody", 3},
        SplitCase{"EmptyBlock", "---\n---\nbody", "null", "body", 2},
        SplitCase{"NoClosingLine", "---\na: 1\n", "null", "---\na: 1\n", 0},
        SplitCase{"FirstLineNotFence", "x\n---\na: 1\n---\n", "null", "x\n---\na: 1\n---\n", 0},
        SplitCase{"BrokenYamlStillSplits", "---\n: [\n---\nbody", "null", "body", 3},
        SplitCase{"DuplicateKeysGiveNull", "---\na: 1\na: 2\n---\n", "null", "", 4},
        SplitCase{"FirstClosingLineWins", "---\na: 1\n---\nb: 2\n---\n", R"({"a":1})",
                  "b: 2\n---\n", 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wiki
