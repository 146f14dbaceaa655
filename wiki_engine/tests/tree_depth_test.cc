// A page nested far deeper than any written one: the parser reads it, and
// every walk that builds its block tree in memory stops at the depth
// limit with its error instead of running out of stack.
#include "wiki_engine/query/tree_depth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "support/index_fixture.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/query/outline.h"
#include "wiki_engine/query/query_pages.h"

namespace wiki {
namespace {

using wiki::testing::TestWiki;

constexpr std::size_t kDeep = 20000;

// A chain of `levels` blocks on notes/a.md, b0 at the top, each the only
// child of the one before.
void insert_chain(TestWiki& wiki, std::size_t levels) {
  wiki.exec(
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
      "VALUES ('notes/a.md', 'Deep', 0, 0, 'h', 0)");
  wiki.exec(
      "WITH RECURSIVE chain(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM chain WHERE n + 1 < " +
      std::to_string(levels) +
      ") INSERT INTO blocks (id, page_id, parent_id, position, depth, kind, content, src_line, "
      "created_at, updated_at) SELECT 'b' || n, 'notes/a.md', CASE n WHEN 0 THEN NULL ELSE "
      "'b' || (n - 1) END, 0, n, 'paragraph', 'b' || n, n + 1, 5, 6 FROM chain");
}

std::size_t outline_levels(const OutlineNode& root) {
  std::size_t levels = 0;
  for (const OutlineNode* node = &root; !node->children.empty(); node = &node->children[0])
    ++levels;
  return levels;
}

std::size_t subtree_levels(const Block& top) {
  std::size_t levels = 1;
  for (const Block* block = &top; !block->children.empty(); block = &block->children[0]) ++levels;
  return levels;
}

TEST(TreeDepth, TreesUpToTheLimitAreBuiltAndDeeperOnesRefused) {
  const std::string refused = "other: page nested deeper than 1000 levels";
  struct Case {
    std::size_t levels;
    bool built;
  };
  for (const Case& c :
       {Case{kMaxTreeDepth, true}, Case{kMaxTreeDepth + 1, false}, Case{kDeep, false}}) {
    SCOPED_TRACE(c.levels);
    TestWiki wiki;
    insert_chain(wiki, c.levels);

    auto outline = page_outline(wiki.index(), "notes/a.md");
    auto subtree = get_block(wiki.index(), "b0", true);
    if (c.built) {
      ASSERT_TRUE(outline.ok()) << outline.error().display();
      EXPECT_EQ(outline_levels(*outline), c.levels);
      ASSERT_TRUE(subtree.ok()) << subtree.error().display();
      EXPECT_EQ(subtree_levels(*subtree), c.levels);
    } else {
      ASSERT_FALSE(outline.ok());
      EXPECT_EQ(outline.error().display(), refused);
      ASSERT_FALSE(subtree.ok());
      EXPECT_EQ(subtree.error().display(), refused);
    }
  }
}

// The limit counts the levels of the tree asked for: deep in a page too
// deep for an outline, a block's own subtree can still be read.
TEST(TreeDepth, AShallowSubtreeOfADeepPageIsRead) {
  TestWiki wiki;
  insert_chain(wiki, kDeep);
  auto subtree = get_block(wiki.index(), "b" + std::to_string(kDeep - kMaxTreeDepth), true);
  ASSERT_TRUE(subtree.ok()) << subtree.error().display();
  EXPECT_EQ(subtree_levels(*subtree), kMaxTreeDepth);
}

// The parser folds its blocks by explicit stacks: a list nested 20,000
// levels deep (each item opening the next on one line) gives 20,000 nested
// blocks, and as many nested quotes are read as well.
TEST(TreeDepth, TheParserReadsPagesOfAnyDepth) {
  std::string list = "# N\n\n";
  std::string quotes = "# N\n\n";
  for (std::size_t i = 0; i < kDeep; ++i) {
    list += "- ";
    quotes += ">";
  }
  list += "d\n";
  quotes += " q\n";
  const ParsedPage nested_list = parse_page(list);
  ASSERT_EQ(nested_list.blocks.size(), kDeep + 1);
  EXPECT_EQ(nested_list.blocks.back().content, "d");
  EXPECT_EQ(nested_list.blocks.back().depth, kDeep);

  const ParsedPage nested_quotes = parse_page(quotes);
  EXPECT_TRUE(std::any_of(nested_quotes.blocks.begin(), nested_quotes.blocks.end(),
                          [](const ParsedBlock& b) { return b.content == "q"; }));
}

}  // namespace
}  // namespace wiki
