/*
 * Checks how a block anchor, `^b-` plus eight ASCII letters or digits, is recognised at the end of
 * a text, split off and newly drawn. The splitting tests compare the remaining text and the id,
 * while smaller tests hold the extractor, the yes/no check and the regex to the same boundary
 * rules. The drawing tests cover the shape of new ids, their difference across threads, and how
 * the random string helper uses its alphabet.
 */
#include "wiki_engine/syntax/anchors.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <set>
#include <thread>
#include <vector>

#include "indexer/anchor_claims.h"

namespace wiki {
namespace {

struct SplitCase {
  const char* name;
  std::string text;
  std::string rest;
  std::optional<std::string> id;
};

// An anchor needs white space or the start of the text before its caret, exactly eight letters or
// digits after `b-`, and nothing but white space up to the end. The white space on both sides goes
// with it, while leading indentation stays. When any condition fails, the text comes back
// unchanged and there is no id.
TEST(SplitBlockAnchor, Table) {
  const std::vector<SplitCase> cases = {
      {"space caret id", "some text ^b-AbC12345", "some text", "b-AbC12345"},
      {"runs of space around", "some text   ^b-AbC12345   ", "some text", "b-AbC12345"},
      {"text before kept as is", "  indented\t ^b-AbC12345", "  indented", "b-AbC12345"},
      {"anchor alone", "^b-AbC12345", "", "b-AbC12345"},
      {"anchor alone with trailing space", "^b-AbC12345 \n", "", "b-AbC12345"},
      {"anchor on its own last line", "line one\nline two\n^b-AbC12345", "line one\nline two",
       "b-AbC12345"},
      {"no-break space before caret", "text\u00A0^b-AbC12345", "text", "b-AbC12345"},
      {"ideographic space after id", "text ^b-AbC12345\u3000", "text", "b-AbC12345"},
      {"line separator before caret", "text\u2028^b-AbC12345", "text", "b-AbC12345"},
      {"two anchors: only the last goes", "text ^b-11111111 ^b-22222222", "text ^b-11111111",
       "b-22222222"},
      {"caret glued to word", "text^b-AbC12345", "text^b-AbC12345", std::nullopt},
      {"more words after", "text ^b-AbC12345 more", "text ^b-AbC12345 more", std::nullopt},
      {"nine characters", "text ^b-AbC123456", "text ^b-AbC123456", std::nullopt},
      {"seven characters", "text ^b-AbC1234", "text ^b-AbC1234", std::nullopt},
      {"hyphen in id", "text ^b-AbC-2345", "text ^b-AbC-2345", std::nullopt},
      {"punctuation in id", "text ^b-AbC.2345", "text ^b-AbC.2345", std::nullopt},
      {"capital prefix", "text ^B-AbC12345", "text ^B-AbC12345", std::nullopt},
      {"non-ASCII letter in id", "text ^b-AbC1234\u00E9", "text ^b-AbC1234\u00E9", std::nullopt},
      {"anchor before final word line", "text ^b-AbC12345\nnext", "text ^b-AbC12345\nnext",
       std::nullopt},
      {"empty text", "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto [rest, id] = split_block_anchor(c.text);
    EXPECT_EQ(rest, c.rest) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
  }
}

TEST(SplitBlockAnchor, EveryUnicodeSpaceSeparates) {
  const char* spaces[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",
                          "\u0085", "\u00A0", "\u1680", "\u2000", "\u2005", "\u200A",
                          "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  for (const char* space : spaces) {
    // The space stands on both sides of the anchor, so a character accepted on only one side would
    // fail the check.
    const std::string text = std::string("word") + space + "^b-AbC12345" + space;
    EXPECT_EQ(split_block_anchor(text).first, "word") << text;
  }
  // Zero-width space and word joiner are not white space.
  for (const char* other : {"\u200B", "\u2060", "\u180E"}) {
    const std::string text = std::string("word") + other + "^b-AbC12345";
    EXPECT_EQ(split_block_anchor(text).second, std::nullopt) << text;
  }
}

TEST(ExtractAnchorId, ListLineAndPlainLine) {
  // The id comes back without its caret, ready to compare with a stored block id.
  EXPECT_EQ(extract_anchor_id("- buy milk ^b-Zz09Zz09"), "b-Zz09Zz09");
  EXPECT_EQ(extract_anchor_id("- buy milk ^b-Zz09Zz09  "), "b-Zz09Zz09");
  EXPECT_EQ(extract_anchor_id("- buy milk"), std::nullopt);
  EXPECT_EQ(extract_anchor_id("- buy milk^b-Zz09Zz09"), std::nullopt);
}

TEST(EndsWithAnchor, Table) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"^b-AbC12345", true},      {"word ^b-AbC12345", true},  {"word\n^b-AbC12345 ", true},
      {"word^b-AbC12345", false}, {"^b-AbC12345 word", false}, {"", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ends_with_anchor(text), expected) << text;
}

TEST(AnchorRegex, EndIsEndOfWholeText) {
  // Not multi-line: an anchor is only found at the very end of the text.
  EXPECT_TRUE(RE2::PartialMatch("a ^b-AbC12345\n", anchor_regex()));
  EXPECT_FALSE(RE2::PartialMatch("a ^b-AbC12345\nb", anchor_regex()));
  // The ninth character after `b-` breaks the fixed length, even though the first eight would fit.
  EXPECT_FALSE(RE2::PartialMatch("a\n^b-AbC12345x", anchor_regex()));
  // Equal addresses mean repeated calls hand out one shared regex object instead of building a new
  // one.
  EXPECT_EQ(&anchor_regex(), &anchor_regex());
}

TEST(NewBlockId, ShapeAndVariety) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = new_block_id();
    // Two characters for `b-` and eight drawn ones.
    EXPECT_EQ(id.size(), 10u);
    EXPECT_EQ(id.substr(0, 2), "b-");
    EXPECT_TRUE(RE2::FullMatch(id, std::string(kBlockIdPattern))) << id;
    // An anchor that looked like one of the index's own ids would lose its
    // state to whatever block took its place once it moved.
    EXPECT_FALSE(is_drawn_block_id(id) || id.starts_with(kYieldedIdPrefix)) << id;
    seen.insert(id);
  }
  // The set drops repeats, so its size equals the number of draws only if no id came up twice.
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(NewBlockId, ThreadsDrawDifferentIds) {
  // Each thread seeds its own generator; equal seeds would repeat ids.
  std::vector<std::vector<std::string>> drawn(4);
  // Each thread fills its own vector, and the outer vector is sized before any thread starts, so
  // no lock is needed. The results are read only after every join; 4 threads with 200 ids each
  // give 800.
  std::vector<std::thread> threads;
  for (auto& ids : drawn) {
    threads.emplace_back([&ids] {
      for (int i = 0; i < 200; ++i) ids.push_back(new_block_id());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& ids : drawn) all.insert(ids.begin(), ids.end());
  EXPECT_EQ(all.size(), 800u);
}

TEST(RandomAlnum, UsesOnlyAndAllOfAlphabet) {
  EXPECT_EQ(random_alnum(0, "ab"), "");
  EXPECT_EQ(random_alnum(5, "x"), "xxxxx");
  // For a uniform draw, a letter's count has a standard deviation of sqrt(6000 × 1/3 × 2/3), about
  // 36.5, so the bound of 300 lies more than eight deviations out.
  const std::string drawn = random_alnum(6000, "abc");
  int counts[3] = {0, 0, 0};
  for (char c : drawn) {
    // This must stop the test, because the character becomes an array index on the next line.
    ASSERT_TRUE(c >= 'a' && c <= 'c') << c;
    ++counts[c - 'a'];
  }
  // Expected 2000 each; 300 is far beyond any plausible random deviation.
  for (int n : counts) EXPECT_NEAR(n, 2000, 300);
}

// GoogleTest runs suites whose names end in DeathTest first, so the process is checked before
// other tests start threads.
TEST(RandomAlnumDeathTest, EmptyAlphabetAborts) {
  EXPECT_DEATH(random_alnum(3, ""), "empty alphabet");
}

}  // namespace
}  // namespace wiki
