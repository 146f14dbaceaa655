// How texts are quoted in messages and debug forms: one line, always.
#include "wiki_engine/util/debug_quote.h"

#include <gtest/gtest.h>

#include <string>

#include "wiki_engine/json/errors.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {
namespace {

TEST(QuoteDebug, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\x)", R"("C:\\x")"},
      {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\x1b[31m", R"("\u{1b}[31m")"},
      {"Ünï 中 /", R"("Ünï 中 /")"},
  };
  for (const Case& c : cases) EXPECT_EQ(quote_debug(c.text), c.quoted) << c.quoted;
}

// Error texts reach logs and message lines; a control character in a page
// name must not start a new line or drive the terminal there.
TEST(QuoteDebug, ErrorFormsQuoteTheSameWay) {
  struct Case {
    std::string shown;
    std::string expected;
  };
  const Case cases[] = {
      {WikiError::other("a\nb").debug(), R"(Other("a\nb"))"},
      {WikiError::parse("x\r.md", "bad\x1b").debug(),
       R"(Parse { file: "x\r.md", msg: "bad\u{1b}" })"},
      {WikiError::ambiguous_page("T", {"a\n.md"}).debug(),
       R"(AmbiguousPage { target: "T", candidates: ["a\n.md"] })"},
      {WikiError::ambiguous_page("T", {"a\t.md", "b.md"}).display(),
       R"(ambiguous page: T -> ["a\t.md", "b.md"])"},
      {WikiError::ref_cycle({"b-1\n"}).display(), R"(ref cycle detected: ["b-1\n"])"},
      {describe_json(JsonValue("a\nb")), R"(string "a\nb")"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected);
}

}  // namespace
}  // namespace wiki
