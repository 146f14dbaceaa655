/*
 * Checks how the text given as a call's JSON arguments becomes a payload or an error message,
 * through one table and one loop.
 */
#include "desktop/faces/call_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wiki_engine/json/writer.h"

namespace wiki {
namespace {

TEST(CallArguments, TextBecomesTheArgumentsObject) {
  struct Case {
    const char* text;
    std::string shown;
  };
  // Empty text means no arguments and gives an empty object, while a lone space counts as an
  // unfinished value and fails.
  const std::vector<Case> cases = {
      {"", "{}"},
      {" {\"page\":\"a.md\"} ", R"({"page":"a.md"})"},
      // The generic value keeps the last of a repeated key.
      {R"({"page":"a.md","page":"b.md"})", R"({"page":"b.md"})"},
      {"[]", "error: JSON arguments must be an object"},
      {"\"a.md\"", "error: JSON arguments must be an object"},
      {"null", "error: JSON arguments must be an object"},
      {"{\"page\":", "error: invalid JSON arguments: EOF while parsing a value at line 1 column 8"},
      {"{} x", "error: invalid JSON arguments: trailing characters at line 1 column 4"},
      {" ", "error: invalid JSON arguments: EOF while parsing a value at line 1 column 1"},
  };
  for (const Case& c : cases) {
    Result<CallPayload, std::string> r = parse_call_arguments(c.text);
    // Both outcomes become one string, so a single expected column covers parsed objects and
    // errors.
    std::string shown = r.ok() ? to_json_text(r->arguments) : "error: " + r.error();
    EXPECT_EQ(shown, c.shown) << c.text;
    if (r.ok()) {
      EXPECT_FALSE(r->raw_bytes);
    }
  }
}

}  // namespace
}  // namespace wiki
