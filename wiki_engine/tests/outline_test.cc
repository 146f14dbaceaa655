/*
 * Checks how page_outline turns a page's flat block rows into a tree under a root that stands for
 * the page. Most tests put rows straight into the database with insert_page and insert_block, so
 * they can build states that no markdown file would give, such as parent loops or unreadable
 * columns. The resulting tree is compared as one line of text made by shape(). A page row that is
 * missing or unreadable costs only the title, while an unreadable block row fails the whole call.
 */
#include "wiki_engine/query/outline.h"

#include <gtest/gtest.h>

#include <string>

#include "support/index_fixture.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/query/query_pages.h"

namespace wiki {
namespace {

using wiki::testing::TestWiki;

// The tree as "content(child child ...)", the root's content in brackets.
std::string shape(const OutlineNode& node, bool root = true) {
  std::string out = root ? "[" + node.block.content + "]" : node.block.content;
  // A leaf gets no parentheses, so an outline without blocks reads "[Notes]" and not "[Notes]()".
  if (node.children.empty()) return out;
  out += "(";
  for (size_t i = 0; i < node.children.size(); ++i) {
    if (i) out += " ";
    out += shape(node.children[i], false);
  }
  return out + ")";
}

// The content is the id itself, so shape() prints ids. Depth is 0 for every row, nested or not, so
// the tree can only come from parent_id and position. An empty parent is stored as NULL and makes
// a top-level block. Values are pasted into the SQL unescaped and must not contain a single quote.
void insert_block(TestWiki& wiki, const std::string& id, const std::string& page,
                  const std::string& parent, int position) {
  wiki.exec(
      "INSERT INTO blocks (id, page_id, parent_id, position, depth, kind, content, "
      "src_line, created_at, updated_at) VALUES ('" +
      id + "', '" + page + "', " + (parent.empty() ? "NULL" : "'" + parent + "'") + ", " +
      std::to_string(position) + ", 0, 'paragraph', '" + id + "', 1, 5, 6)");
}

void insert_page(TestWiki& wiki, const std::string& id, const std::string& title) {
  wiki.exec(
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
      "VALUES ('" +
      id + "', '" + title + "', 0, 0, 'h', 0)");
}

struct OutlineCase {
  const char* name;
  // Blocks of notes/a.md as id, parent (empty for none), position, in the
  // order they are inserted; other pages' blocks are inserted by `extra`.
  std::vector<std::tuple<std::string, std::string, int>> blocks;
  // SQL run after all blocks of the case are in; an empty string runs nothing.
  const char* extra;
  const char* want;
};

TEST(PageOutline, FoldsTheRowsIntoTheTree) {
  const OutlineCase cases[] = {
      {"no blocks: the titled root alone", {}, "", "[Notes]"},
      {"siblings by position, not by insertion",
       {{"c", "", 2}, {"a", "", 0}, {"b", "", 1}, {"a2", "a", 1}, {"a1", "a", 0}},
       "",
       "[Notes](a(a1 a2) b c)"},
      {"nesting to any depth",
       {{"a", "", 0}, {"b", "a", 0}, {"c", "b", 0}, {"d", "c", 0}, {"e", "", 1}},
       "",
       "[Notes](a(b(c(d))) e)"},
      {"a parent on another page drops the block and its subtree",
       {{"a", "", 0}, {"lost", "other", 0}, {"lost-kid", "lost", 0}, {"b", "", 1}},
       "",
       "[Notes](a b)"},
      {"blocks whose parents form a loop are left out",
       {{"a", "", 0}, {"x", "", 1}, {"y", "x", 0}},
       "UPDATE blocks SET parent_id = 'y' WHERE id = 'x'",
       "[Notes](a)"},
  };
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestWiki wiki;
    insert_page(wiki, "notes/a.md", "Notes");
    insert_page(wiki, "notes/b.md", "B");
    // Lives on another page and serves as the parent of "lost". Since "other" is not among the
    // rows of notes/a.md, neither "lost" nor "lost-kid" below it can be reached from the root.
    insert_block(wiki, "other", "notes/b.md", "", 0);
    for (const auto& [id, parent, position] : c.blocks) {
      insert_block(wiki, id, "notes/a.md", parent, position);
    }
    // The loop has to be closed afterwards, since "y" does not exist yet when "x" is inserted.
    // Then x and y are each other's parent, no path from the root leads to them, and only "a" is
    // left.
    if (*c.extra) wiki.exec(c.extra);
    auto outline = page_outline(wiki.index(), "notes/a.md");
    ASSERT_TRUE(outline.ok()) << outline.error().display();
    EXPECT_EQ(shape(*outline), c.want);
  }
}

TEST(PageOutline, RootStandsForThePageAndIsStoredNowhere) {
  TestWiki wiki;
  insert_page(wiki, "notes/a.md", "Notes");
  insert_block(wiki, "a", "notes/a.md", "", 0);
  auto outline = page_outline(wiki.index(), "notes/a.md");
  ASSERT_TRUE(outline.ok());
  const Block& root = outline->block;
  EXPECT_EQ(root.id, "");
  EXPECT_EQ(root.page_id, "notes/a.md");
  EXPECT_EQ(root.content, "Notes");
  EXPECT_EQ(root.kind, BlockKind::Paragraph);
  EXPECT_FALSE(root.parent_id || root.heading_level || root.code_lang || root.media_path ||
               root.meta);
  EXPECT_EQ(root.position + root.depth + root.src_line, 0u);
  EXPECT_EQ(root.created_at + root.updated_at, 0);

  // The root's empty id is no key to a stored block, so looking it up gives the usual not-found
  // error with nothing after the colon.
  auto stored = get_block(wiki.index(), "", false);
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error().display(), "block not found: ");
}

TEST(PageOutline, NodesCarryOnlyTheBlockRows) {
  TestWiki wiki;
  insert_page(wiki, "notes/a.md", "Notes");
  insert_block(wiki, "a", "notes/a.md", "", 0);
  insert_block(wiki, "b", "notes/a.md", "a", 0);
  // Block "a" gets a property, a reference and a metadata row, so the empty fields checked below
  // show that the outline does not load them, not that there was nothing to load.
  wiki.exec("INSERT INTO properties VALUES ('a', 'status', 'draft')");
  wiki.exec(
      "INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) "
      "VALUES ('a', 'x', 'tag', '#x', 0, 0)");
  wiki.exec(
      "INSERT INTO block_meta (block_id, source, verification, created_at) "
      "VALUES ('a', 'llm_generated', 'approved', 1)");
  auto outline = page_outline(wiki.index(), "notes/a.md");
  ASSERT_TRUE(outline.ok());
  ASSERT_EQ(outline->children.size(), 1u);
  const OutlineNode& a = outline->children[0];
  EXPECT_EQ(a.block.id, "a");
  // The 5 that insert_block stores, which shows that the block's own columns are read.
  EXPECT_EQ(a.block.created_at, 5);
  EXPECT_TRUE(a.block.properties.empty());
  EXPECT_TRUE(a.block.refs.empty());
  EXPECT_FALSE(a.block.meta);
  // The tree lives in the nodes, never in the blocks.
  EXPECT_TRUE(a.block.children.empty());
  ASSERT_EQ(a.children.size(), 1u);
  EXPECT_EQ(a.children[0].block.id, "b");
}

TEST(PageOutline, AnUnknownOrUnreadablePageGivesAnUntitledRoot) {
  TestWiki wiki;
  auto unknown = page_outline(wiki.index(), "Notes\\A.MD");
  ASSERT_TRUE(unknown.ok()) << unknown.error().display();
  EXPECT_EQ(shape(*unknown), "[]");
  EXPECT_EQ(unknown->block.page_id, "Notes\\A.MD");  // as given, not normalised

  insert_page(wiki, "notes/a.md", "Notes");
  insert_block(wiki, "a", "notes/a.md", "", 0);
  // SQLite keeps the text in the number column, so the page row can no longer be read as a page.
  // The title is lost, but the blocks are still listed: "[](a)".
  wiki.exec("UPDATE pages SET mtime_ns = 'soon'");
  auto unreadable = page_outline(wiki.index(), "notes/a.md");
  ASSERT_TRUE(unreadable.ok()) << unreadable.error().display();
  EXPECT_EQ(shape(*unreadable), "[](a)");
}

TEST(PageOutline, AnUnreadableBlockRowFailsTheWholeOutline) {
  TestWiki wiki;
  insert_page(wiki, "notes/a.md", "Notes");
  insert_block(wiki, "a", "notes/a.md", "", 0);
  insert_block(wiki, "b", "notes/a.md", "", 1);
  // Only "b" is broken. Leaving it out would pass off a shortened page as complete, so the call
  // fails although "a" can be read.
  wiki.exec("UPDATE blocks SET src_line = 'x' WHERE id = 'b'");
  auto outline = page_outline(wiki.index(), "notes/a.md");
  ASSERT_FALSE(outline.ok());
  EXPECT_EQ(outline.error().kind, WikiErrorKind::Sql);
}

TEST(PageOutline, ReadsThePageOnTheConnectionItHolds) {
  // A pool of one: a second connection for the title read would time out
  // (after the pool's whole wait, so that a slow machine opening the pool
  // is not mistaken for it).
  testing::ScratchDir dir;
  PoolSettings settings;
  settings.max_connections = 1;
  settings.worker_threads = 1;
  auto index = open_wiki_index_at(dir.path(), settings);
  ASSERT_TRUE(index.ok());
  {
    // The inner scope gives the only connection back to the pool before page_outline asks for one.
    auto conn = (*index)->connection();
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(conn->get()
                    .exec("INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, "
                          "indexed_at) VALUES ('a.md', 'Alone', 0, 0, 'h', 0)")
                    .ok());
  }
  auto outline = page_outline(**index, "a.md");
  ASSERT_TRUE(outline.ok()) << outline.error().display();
  EXPECT_EQ(outline->block.content, "Alone");
}

}  // namespace
}  // namespace wiki
