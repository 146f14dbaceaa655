// The extracted page: its head, and the fencing of JSON-looking parts.
#include <gtest/gtest.h>

#include <string>

#include "import/extracted_page.h"

namespace wiki {
namespace {

const char kHead[] =
    "# Extracted from a.pdf\n\nsource:: 20250314_091502_a.pdf\nmethod:: Native\nformat:: Pdf\n\n"
    "## Extracted Content\n\n";

// Uses the same four head values that kHead spells out, then cuts the head off by length. sizeof
// counts the closing NUL, hence the minus one. The head's text is not compared here; the Head test
// does that.
std::string content(const std::string& markdown) {
  return render_extracted_page("a.pdf", "20250314_091502_a.pdf", "Native", "Pdf", markdown)
      .substr(sizeof kHead - 1);
}

TEST(ExtractedPageTest, Head) {
  EXPECT_EQ(render_extracted_page("a.pdf", "20250314_091502_a.pdf", "Native", "Pdf", ""), kHead);
}

// A bare part is fenced only if its brackets balance and it holds a quoted key, so "{}" and "[1,
// 2, 3]" stay as they are. An empty line does not end a candidate while a bracket is open. A fence
// that is closed, holds such JSON and is labelled "text", "plain" or nothing becomes "json",
// keeping its indent, its fence characters and the other words on the line.
TEST(ExtractedPageTest, FencingRules) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"one-line object", "text\n\n{\"a\": 1}\n\nmore\n",
       "text\n\n```json\n{\"a\": 1}\n```\n\nmore\n"},
      {"candidate with an empty line", "{\n  \"a\": 1,\n\n  \"b\": [1, 2]\n}\n",
       "```json\n{\n  \"a\": 1,\n\n  \"b\": [1, 2]\n}\n```\n"},
      {"mismatched closer flushes", "[ 1\n}\nafter\n", "[ 1\n}\nafter\n"},
      {"never balanced stays to the end", "{\n\"a\": [\n```\nx\n", "{\n\"a\": [\n```\nx\n"},
      {"table row never fenced", "{\"a\": 1}\n| x |\n", "{\"a\": 1}\n| x |\n"},
      {"property never fenced", "{\"a::b\": 1}\n", "{\"a::b\": 1}\n"},
      {"numbers without a key", "[1, 2, 3]\n", "[1, 2, 3]\n"},
      {"empty object", "{}\n", "{}\n"},
      {"keys without brackets", "\"a\": 1,\n\"b\": 2\n", "\"a\": 1,\n\"b\": 2\n"},
      {"text fence relabelled", "```text\n{\"a\": 1}\n```\n", "```json\n{\"a\": 1}\n```\n"},
      {"plain fence keeps its other words", "  ~~~ plain extra\n{\"a\": 1}\n  ~~~\n",
       "  ~~~json extra\n{\"a\": 1}\n  ~~~\n"},
      {"anchor stays", "``` ^b-abcdefgh\n{\"a\": 1}\n```\n",
       "```json ^b-abcdefgh\n{\"a\": 1}\n```\n"},
      {"language left alone", "```python\n{\"a\": 1}\n```\n", "```python\n{\"a\": 1}\n```\n"},
      {"open fence at the end", "```\n{\"a\": 1}\n", "```\n{\"a\": 1}\n"},
      {"CRLF becomes LF", "a\r\nb\r\n", "a\nb\n"},
      {"no final line feed added", "a", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(content(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace wiki
