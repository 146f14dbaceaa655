/*
 * Pins down how text is cut into lines and several helpers for working with page text: joining,
 * the line diff, the guard that compares a page with an expected content hash, and the count of
 * leading white space. Splitting drops the line ends, so joining has to be told separately whether
 * the text ended in a line feed. The cases are mostly tables of small inputs with exact expected
 * results.
 */
#include "wiki_engine/util/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "wiki_engine/edit/lines.h"
#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

// A line feed ends a line and takes one carriage return right before it along, so of two returns
// the first stays in the line. A final line end opens no further line: text with one line feed
// after a gives one line, with two it gives a second, empty one.
TEST(Lines, LineRule) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"\n\nb", {"", "", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},  // a lone carriage return is part of the line
      {"a\r", {"a\r"}},
      {"a\r\r\n", {"a\r"}},
      {"  - item ^b1\n    child\n", {"  - item ^b1", "    child"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collect_owned_lines(c.text), c.lines) << testing::PrintToString(c.text);
    const std::vector<std::string_view> views = split_lines(c.text);
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.lines);
  }
}

TEST(Lines, JoinRebuildsTextWithLineFeeds) {
  struct Case {
    std::string text;
    std::string rebuilt;
  };
  const Case cases[] = {
      {"", ""},           {"\n", "\n"},
      {"a", "a"},         {"a\nb\n", "a\nb\n"},
      {"a\n\n", "a\n\n"}, {"a\r\nb\r\n", "a\nb\n"},
      {"a\r\nb", "a\nb"}, {"a\rb", "a\rb"},
  };
  for (const Case& c : cases) {
    // The line list is the same with and without a final line feed; the flag taken from the
    // original text tells the two apart.
    EXPECT_EQ(join_lines(collect_owned_lines(c.text), c.text.ends_with('\n')), c.rebuilt)
        << testing::PrintToString(c.text);
  }
}

// A line is printed only if the other text lacks it altogether, so order and number of copies are
// ignored. Moving c to the front therefore yields just the header, which appears whenever the
// texts differ in any byte. Removed lines come before added ones.
TEST(Lines, LineDiffIsAMembershipDiff) {
  const std::string header = "--- before\n+++ after\n";
  struct Case {
    std::string name;
    std::string old_text;
    std::string new_text;
    std::string diff;
  };
  const Case cases[] = {
      {"equal texts", "a\nb\n", "a\nb\n", ""},
      {"equal empty texts", "", "", ""},
      {"only line ends differ", "a\r\nb\r\n", "a\nb\n", header},
      {"only the final line feed differs", "a\nb", "a\nb\n", header},
      {"one of two equal lines removed", "a\na\nb\n", "a\nb\n", header},
      {"one copy of a line added", "a\nb\n", "a\nb\nb\n", header},
      {"moved line", "a\nb\nc\n", "c\na\nb\n", header},
      {"changed line", "a\nb\nc\n", "a\nB\nc\n", header + "-b\n+B\n"},
      {"removed before added", "1\nkeep\n2\n", "3\nkeep\n4\n", header + "-1\n-2\n+3\n+4\n"},
      {"from nothing", "", "a\n\n", header + "+a\n+\n"},
      {"to nothing", "a\n", "", header + "-a\n"},
      {"empty line removed", "\n", "", header + "-\n"},
      {"lone carriage return kept", "a\rb\n", "a\n", header + "-a\rb\n+a\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(line_diff(c.old_text, c.new_text), c.diff) << c.name;
}

TEST(Lines, ExpectedHashGuard) {
  const std::string text = "# Page\n- item ^b1\n";
  const std::string hash = content_hash(text);
  std::string upper = hash;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // If the hash held no letters, upper-casing would change nothing and the upper case row below
  // would not test case sensitivity.
  ASSERT_NE(upper, hash);
  const std::string mismatch = "other: content hash mismatch for notes\\a.md: expected ";
  struct Case {
    std::string name;
    std::optional<std::string> expected;
    std::optional<std::string> error;
  };
  // The expected hash is trimmed before use, and an absent or blank one turns the check off.
  const Case cases[] = {
      {"no hash", std::nullopt, std::nullopt},
      {"empty hash", "", std::nullopt},
      {"spaces only", "   ", std::nullopt},
      {"unicode blank", "\t\xE3\x80\x80\n", std::nullopt},
      {"exact", hash, std::nullopt},
      {"surrounded by white space", "  " + hash + "\n", std::nullopt},
      {"upper case", upper, mismatch + upper + ", current " + hash},
      {"other hash, trimmed in the message", " deadbeef ", mismatch + "deadbeef, current " + hash},
  };
  for (const Case& c : cases) {
    auto r = check_expected_hash("notes\\a.md", text, c.expected);
    // Success maps to nullopt, so one comparison covers both outcomes.
    EXPECT_EQ(r.ok() ? std::nullopt : std::optional(r.error().display()), c.error) << c.name;
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind, WikiErrorKind::Other);
    }
  }

  // A missing page read as empty text is compared by the hash of "".
  EXPECT_TRUE(check_expected_hash("new.md", "", content_hash("")).ok());
  EXPECT_FALSE(check_expected_hash("new.md", "", hash).ok());
}

// The result counts characters, so it cannot serve as a byte offset into the line. A tab counts as
// one and is not expanded.
TEST(Lines, LeadingWhitespaceCountsCharacters) {
  struct Case {
    std::string line;
    size_t count;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"  - a", 2},
      {"\t- a", 1},
      {"   ", 3},
      {"\xC2\xA0\xE3\x80\x80x", 2},  // NBSP and ideographic space: 2 characters, 5 bytes
      {"\xE2\x80\x8B x", 0},         // zero-width space is not white space
      {" \xFF ", 1},                 // an invalid byte ends the run
      {"a  ", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leading_whitespace_count(c.line), c.count) << testing::PrintToString(c.line);
  }
}

}  // namespace
}  // namespace wiki
