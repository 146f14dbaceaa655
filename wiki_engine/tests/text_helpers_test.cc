/*
 * Pins the exact output of the helpers that cut text by characters, strip block anchors, join an
 * outline into an excerpt, and turn free text into tags and slugs. Most tests run a table of
 * inputs through one helper and compare whole strings, so separators, the truncation marker and
 * the limits are all part of what is fixed. Outlines are built in memory with node(), so no index
 * or file is involved.
 */
#include "wiki_engine/assist/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace wiki {
namespace {

using Strings = std::vector<std::string>;

OutlineNode node(std::string content, std::vector<OutlineNode> children = {}) {
  OutlineNode n;
  n.block.content = std::move(content);
  n.children = std::move(children);
  return n;
}

TEST(TextHelpers, TruncateCountsCharactersNotBytes) {
  struct Case {
    std::string text;
    size_t max;
    std::string out;
  };
  // The marker comes on top of max: limit 9 keeps nine characters and then adds it. A text of
  // exactly max characters, or an empty one at 0, gets no marker.
  const Case cases[] = {
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghij", 9, "abcdefghi\n\n[truncated]"},
      {"abc", 0, "\n\n[truncated]"},
      {"", 0, ""},
      {"一二三四五", 3, "一二三\n\n[truncated]"},
      {"一二三四五", 5, "一二三四五"},
      {"a😀b", 2, "a😀\n\n[truncated]"},
  };
  for (const Case& c : cases) EXPECT_EQ(truncate_chars(c.text, c.max), c.out) << c.text;
}

TEST(TextHelpers, WithoutAnchorsCutsEveryAnchorEndingALine) {
  const std::pair<const char*, const char*> cases[] = {
      {"# Title ^b-7Yzdl5fr\n\nText ^b-aaaaaaaa\n", "# Title\n\nText\n"},
      // More than one on a line, and a line that is only an anchor.
      {"# T ^b-7Yzdl5fr ^b-xgRUAxi5\r\n^b-bbbbbbbb\nlast", "# T\r\n\nlast"},
      // Only an anchor that ends its line, separated by white space.
      {"see ^b-aaaaaaaa here\nx^b-aaaaaaaa\n((b-aaaaaaaa))",
       "see ^b-aaaaaaaa here\nx^b-aaaaaaaa\n((b-aaaaaaaa))"},
      {"", ""},
  };
  for (const auto& [text, kept] : cases) EXPECT_EQ(without_anchors(text), kept) << text;
}

TEST(TextHelpers, OutlineExcerptJoinsNonBlankTexts) {
  // The blank child must vanish together with its separator. The limit counts the joined text,
  // separators included: seven characters of it are "Notes /".
  const OutlineNode page = node("Notes", {node("Alpha"), node("  \t"), node(" Beta ")});
  EXPECT_EQ(outline_excerpt(page, 700), "Notes / Alpha / Beta");
  EXPECT_EQ(outline_excerpt(page, 7), "Notes /\n\n[truncated]");
  EXPECT_EQ(outline_excerpt(node(""), 700), "");
}

TEST(TextHelpers, OutlineExcerptStopsAfterEightTexts) {
  std::vector<OutlineNode> blocks;
  for (int i = 1; i <= 20; ++i) blocks.push_back(node("b" + std::to_string(i)));
  // The root's own text is one of the eight, so "T" leaves room for b1 to b7.
  EXPECT_EQ(outline_excerpt(node("T", std::move(blocks)), 700),
            "T / b1 / b2 / b3 / b4 / b5 / b6 / b7");

  // The count is looked at only after a child returns: a nested chain adds
  // all of its texts first.
  OutlineNode chain = node("c5");
  // Built from the inside out: c5 is wrapped by c4, and so on up to c1.
  for (int i = 4; i >= 1; --i) chain = node("c" + std::to_string(i), {std::move(chain)});
  std::vector<OutlineNode> top;
  for (int i = 1; i <= 6; ++i) top.push_back(node("b" + std::to_string(i)));
  top.push_back(std::move(chain));
  top.push_back(node("late"));
  std::vector<std::string> texts;
  // T and b1 to b6 make seven texts, so the chain is still entered; its five raise the count to
  // twelve, and "late" is refused.
  collect_outline_texts(node("T", std::move(top)), texts);
  EXPECT_EQ(texts,
            (Strings{"T", "b1", "b2", "b3", "b4", "b5", "b6", "c1", "c2", "c3", "c4", "c5"}));
}

TEST(TextHelpers, NormalizeTags) {
  struct Case {
    Strings in;
    Strings out;
  };
  // Duplicates are judged after normalizing: " #AI " and "ai" give one "ai", and a bare "#" leaves
  // nothing and is dropped. Only ASCII letters are lowered, so "Été" keeps its capital.
  const Case cases[] = {
      {{" #AI ", "ai", "#", "Machine Learning", "Q&A"}, {"ai", "machine-learning", "q-a"}},
      {{"#Project/Key_Area"}, {"project/key_area"}},
      {{"Été"}, {"Été"}},
      {{"##--x--", "\xC2\xA0#y\xE3\x80\x80"}, {"x", "y"}},  // Unicode white space is trimmed
      {{"a  b", "a--b"}, {"a--b"}},                         // runs of "-" stay
      {{"Ⅻ٣", "x²"}, {"Ⅻ٣", "x²"}},                         // numerals of every kind stay
      {{"a #b"}, {"a--b"}},                                 // only leading "#" go
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_tags(c.in), c.out);

  Strings many;
  Strings first12;
  for (int i = 0; i < 20; ++i) {
    many.push_back("t" + std::to_string(i));
    if (i < 12) first12.push_back(many.back());
  }
  EXPECT_EQ(normalize_tags(many), first12);
}

TEST(TextHelpers, PushSlugCharsAppendsWithoutCollapsing) {
  std::string out = "keep:";
  push_slug_chars("A b!é_/-9 Ω", out);
  EXPECT_EQ(out, "keep:a-b-é_/-9-Ω");
}

TEST(TextHelpers, Slugify) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Unlike tags, slugs lose non-ASCII letters: in "Café au lait" the é and the space together
  // become one hyphen. When nothing is left, the fallback name is used. The last row shows that
  // the cut to 80 can leave a hyphen at the end.
  const Case cases[] = {
      {"Hello, World!", "hello-world"},
      {"  - -- - ", "imported-source"},
      {"", "imported-source"},
      {"日本語", "imported-source"},
      {"Café au lait", "caf-au-lait"},
      {"Été 2024", "t-2024"},
      {"--Release_Notes--v2--", "release-notes-v2"},
      {std::string(100, 'X'), std::string(80, 'x')},
      {std::string(79, 'a') + " b", std::string(79, 'a') + "-"},  // cut after trimming
  };
  for (const Case& c : cases) EXPECT_EQ(slugify(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace wiki
