/*
 * Checks page and block reads against an index opened in a scratch directory, both for the records
 * they return and for the errors they give. Rows go in as raw SQL through exec after SetUp has
 * opened an empty index, so no wiki file is parsed on the way. The tests then read through the
 * index with list_pages, get_page and get_block, or through a connection they hold with
 * load_block_children and block_verification. Failure cases damage a row or drop a table after
 * seeding, so the seed must run first.
 */
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/indexer/open_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace wiki {
namespace {

using wiki::testing::ScratchDir;

// Two pages; on notes/a.md a block tree whose rows are inserted out of
// order, so that only the queries' ordering can put them right:
//   b-root0000 (heading)            properties status, author; two refs; meta
//     b-child001 (position 0)       a property, a ref and meta of its own
//       b-grand001 (position 0)
//     b-child002 (position 1)
//   b-leaf0000 (top level, no children)
constexpr char kSeed[] = R"sql(
INSERT INTO pages (id, title, kind, frontmatter, mtime_ns, size_bytes, content_hash, has_unanchored_blocks, parse_error, indexed_at) VALUES ('notes/a.md', 'A', NULL, NULL, 5, 10, 'hash-a', 1, NULL, 7);
INSERT INTO pages (id, title, kind, frontmatter, mtime_ns, size_bytes, content_hash, has_unanchored_blocks, parse_error, indexed_at) VALUES ('B.md', 'B', 'concept', '{"z":1,"a":2}', 6, 11, 'hash-b', 0,
                          'bad table', 8);
INSERT INTO blocks (id, page_id, parent_id, position, depth, kind, heading_level, content,
                    src_line, created_at, updated_at) VALUES
  ('b-root0000', 'notes/a.md', NULL, 0, 0, 'heading', 1, 'Root', 1, 100, 200),
  ('b-child002', 'notes/a.md', 'b-root0000', 1, 1, 'list_item', NULL, 'second', 4, 100, 200),
  ('b-grand001', 'notes/a.md', 'b-child001', 0, 2, 'paragraph', NULL, 'grand', 3, 100, 200),
  ('b-child001', 'notes/a.md', 'b-root0000', 0, 1, 'list_item', NULL, 'first', 2, 100, 200),
  ('b-leaf0000', 'notes/a.md', NULL, 1, 0, 'paragraph', NULL, 'leaf', 6, 100, 200);
INSERT INTO properties VALUES ('b-root0000', 'status', 'draft'),
                              ('b-root0000', 'author', 'ann'),
                              ('b-child001', 'k', 'v');
INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) VALUES
  ('b-root0000', 'zeta', 'tag', '#zeta', 9, 0),
  ('b-root0000', 'B.md', 'page_link', '[[B]]', 2, 1),
  ('b-child001', 'x', 'tag', '#x', 0, 0);
INSERT INTO block_meta (block_id, source, verification, created_at) VALUES
  ('b-root0000', 'llm_generated', 'approved', 50),
  ('b-child001', 'direct_extract', 'flagged', 51);
)sql";

// gtest builds a new fixture for each test, so a test may drop tables or spoil rows without
// affecting the next one.
class PageReads : public ::testing::Test {
 protected:
  void SetUp() override {
    auto index = open_wiki_index_at(dir_.path());
    // A fatal failure in SetUp keeps gtest from running the test body, which is why the tests
    // dereference index_ without checking it.
    ASSERT_TRUE(index.ok()) << index.error().debug();
    index_ = std::move(index).value();
  }

  // Takes a connection just for this call. A failed ASSERT returns from exec alone: the failure is
  // recorded, but the calling test goes on.
  void exec(const char* sql) {
    auto conn = index_->connection();
    ASSERT_TRUE(conn.ok());
    auto done = conn->get().exec(sql);
    ASSERT_TRUE(done.ok()) << done.error().debug();
  }

  // Declared before index_ and so destroyed after it: the index is closed while its directory
  // object still exists.
  ScratchDir dir_;
  std::unique_ptr<WikiIndex> index_;
};

// Keeps the order of the blocks and does not descend into children, so a nested block that wrongly
// surfaced at the top level would show up as an extra id.
std::vector<std::string> ids_of(const std::vector<Block>& blocks) {
  std::vector<std::string> ids;
  for (const Block& b : blocks) ids.push_back(b.id);
  return ids;
}

TEST_F(PageReads, EmptyIndexListsNoPages) {
  auto pages = list_pages(*index_);
  ASSERT_TRUE(pages.ok());
  EXPECT_TRUE(pages->empty());
}

TEST_F(PageReads, PagesListedInByteOrderOfTheirIds) {
  exec(kSeed);
  // The third page makes the order telling. By bytes 'B' (0x42) comes before 'a' (0x61), while a
  // case-blind order would put a/x.md first and insertion order would start with notes/a.md.
  exec(
      "INSERT INTO pages (id, title, kind, frontmatter, mtime_ns, size_bytes, content_hash, "
      "has_unanchored_blocks, parse_error, indexed_at) VALUES ('a/x.md', 'X', 'page', NULL, 1, 1, "
      "'h', 0, NULL, 1)");
  auto pages = list_pages(*index_);
  ASSERT_TRUE(pages.ok());
  std::vector<std::string> ids;
  for (const Page& p : *pages) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"B.md", "a/x.md", "notes/a.md"}));
  // The row stores z before a. Both sides are compared as parsed values, so the order of the keys
  // does not matter here.
  EXPECT_EQ((*pages)[0].frontmatter, JsonValue::parse(R"({"a":2,"z":1})"));
  EXPECT_EQ((*pages)[0].parse_error, "bad table");
  EXPECT_EQ((*pages)[0].kind, PageKind::Concept);
}

TEST_F(PageReads, GetPageReadsTheRowForTheExactId) {
  exec(kSeed);
  auto page = get_page(*index_, "notes/a.md");
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page->title, "A");
  // A NULL kind reads as no kind, and a NULL frontmatter as JSON null; neither makes the row
  // unreadable.
  EXPECT_EQ(page->kind, std::nullopt);
  EXPECT_TRUE(page->frontmatter.is_null());
  EXPECT_EQ(page->content_hash, "hash-a");
  EXPECT_TRUE(page->has_unanchored_blocks);
}

// "not found" only for a missing row; a failing query or an unreadable row
// is the database error, never mistaken for a missing page or block.
TEST_F(PageReads, NotFoundOnlyWithoutARowOtherwiseTheDatabaseError) {
  struct Case {
    const char* name;
    const char* change;  // applied after the seed
    bool page;           // get_page, else get_block
    const char* id;
    const char* expected;  // whole display text, or a prefix ending in ": "
  };
  // The changes to single values succeed because SQLite stores text it cannot convert, such as
  // 'soon', even in a numeric column; the error arises only when the row is read. The
  // dropped-table cases use b-leaf0000, which has no refs, properties or metadata, so they also
  // show that get_block queries those tables for a block with nothing in them. The unreadable
  // metadata case needs b-root0000, since the leaf has no such row.
  const Case cases[] = {
      {"missing page", "", true, "missing.md", "page not found: missing.md"},
      {"id not normalised", "", true, "Notes\\a.md", "page not found: Notes\\a.md"},
      {"case kept", "", true, "NOTES/A.md", "page not found: NOTES/A.md"},
      {"unreadable page row", "UPDATE pages SET mtime_ns = 'soon' WHERE id = 'B.md'", true, "B.md",
       "sqlite error: "},
      {"pages table gone", "DROP TABLE blocks; DROP TABLE pages", true, "B.md", "sqlite error: "},
      {"missing block", "", false, "b-nothing0", "block not found: b-nothing0"},
      {"unreadable block row", "UPDATE blocks SET src_line = 'x' WHERE id = 'b-leaf0000'", false,
       "b-leaf0000", "sqlite error: "},
      {"refs table gone", "DROP TABLE refs", false, "b-leaf0000", "sqlite error: "},
      {"properties table gone", "DROP TABLE properties", false, "b-leaf0000", "sqlite error: "},
      {"metadata table gone", "DROP TABLE block_meta", false, "b-leaf0000", "sqlite error: "},
      {"unreadable metadata row",
       "UPDATE block_meta SET confidence = 'high' WHERE block_id = 'b-root0000'", false,
       "b-root0000", "sqlite error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an index of its own, because a dropped table would make the later cases fail
    // for the wrong reason.
    ScratchDir dir;
    auto index = open_wiki_index_at(dir.path());
    ASSERT_TRUE(index.ok());
    {
      // The inner scope gives this connection up before get_page or get_block is called on the
      // index.
      auto conn = (*index)->connection();
      ASSERT_TRUE(conn->get().exec(kSeed).ok());
      auto changed = conn->get().exec(c.change);
      ASSERT_TRUE(changed.ok()) << changed.error().debug();
    }
    std::string text;
    if (c.page) {
      auto page = get_page(**index, c.id);
      ASSERT_FALSE(page.ok());
      text = page.error().display();
    } else {
      auto block = get_block(**index, c.id, false);
      ASSERT_FALSE(block.ok());
      text = block.error().display();
    }
    const std::string expected = c.expected;
    // The trailing ": " marks a prefix. What follows is SQLite's own wording, so it need only be
    // non-empty, whereas "page not found: missing.md" does not end that way and must match whole.
    if (expected.ends_with(": ")) {
      EXPECT_TRUE(text.starts_with(expected)) << text;
      EXPECT_GT(text.size(), expected.size()) << text;
    } else {
      EXPECT_EQ(text, expected);
    }
  }
}

TEST_F(PageReads, BlockCarriesPropertiesInInsertionOrderRefsAndMeta) {
  exec(kSeed);
  auto block = get_block(*index_, "b-root0000", false);
  ASSERT_TRUE(block.ok()) << block.error().debug();
  EXPECT_EQ(block->page_id, "notes/a.md");
  EXPECT_EQ(block->parent_id, std::nullopt);
  EXPECT_EQ(block->kind, BlockKind::Heading);
  EXPECT_EQ(block->heading_level, 1);
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Sorting by key would put author first; status leads because it was inserted first.
  EXPECT_EQ(block->properties, (Pairs{{"status", "draft"}, {"author", "ann"}}));
  ASSERT_EQ(block->refs.size(), 2u);
  // The refs follow insertion too: #zeta comes first although its offset 9 lies after the 2 of
  // [[B]] and its target sorts after B.md.
  EXPECT_EQ(block->refs[0].raw_text, "#zeta");
  EXPECT_EQ(block->refs[0].kind, RefKind::Tag);
  EXPECT_EQ(block->refs[1].target, "B.md");
  EXPECT_TRUE(block->refs[1].resolved);
  ASSERT_TRUE(block->meta.has_value());
  EXPECT_EQ(block->meta->source, Provenance::LlmGenerated);
  EXPECT_EQ(block->meta->verification, VerificationStatus::Approved);
  EXPECT_TRUE(block->children.empty()) << "children only with the subtree";
}

TEST_F(PageReads, SubtreeNestsDescendantsInPositionOrderWithRowsOnly) {
  exec(kSeed);
  auto block = get_block(*index_, "b-root0000", true);
  ASSERT_TRUE(block.ok()) << block.error().debug();
  // The root of a subtree is still read in full, with the properties, refs and meta it has without
  // the subtree.
  EXPECT_EQ(block->properties.size(), 2u);
  EXPECT_EQ(block->refs.size(), 2u);
  EXPECT_TRUE(block->meta.has_value());
  // b-child002 was inserted first but has position 1, so it comes second. The ASSERT guards the
  // indexing into children below.
  ASSERT_EQ(ids_of(block->children), (std::vector<std::string>{"b-child001", "b-child002"}));
  const Block& first = block->children[0];
  // The seed inserts b-grand001 before its parent b-child001, so nesting must not depend on
  // parents being stored first.
  EXPECT_EQ(ids_of(first.children), (std::vector<std::string>{"b-grand001"}));
  EXPECT_TRUE(block->children[1].children.empty());
  // b-child001 has a property, a ref and meta in the index; the subtree
  // does not carry them.
  EXPECT_TRUE(first.properties.empty());
  EXPECT_TRUE(first.refs.empty());
  EXPECT_FALSE(first.meta.has_value());
  EXPECT_EQ(first.content, "first");
  EXPECT_EQ(first.depth, 1u);
}

TEST_F(PageReads, BlockWithoutChildrenOrMeta) {
  exec(kSeed);
  // Asking for the subtree of a block with nothing beneath or attached to it succeeds, with empty
  // lists and no meta.
  auto leaf = get_block(*index_, "b-leaf0000", true);
  ASSERT_TRUE(leaf.ok());
  EXPECT_TRUE(leaf->children.empty());
  EXPECT_TRUE(leaf->properties.empty());
  EXPECT_TRUE(leaf->refs.empty());
  EXPECT_FALSE(leaf->meta.has_value());
}

TEST_F(PageReads, ChildrenAndVerificationOnTheCallersConnection) {
  exec(kSeed);
  // The schema accepts a status that is no known verification value, which the loop below needs.
  exec(
      "INSERT INTO block_meta (block_id, source, verification, created_at) "
      "VALUES ('b-child002', 'user_created', 'not-a-status', 1)");
  auto conn = index_->connection();
  ASSERT_TRUE(conn.ok());
  // Returns the blocks below the given one, nested to full depth, without the block itself.
  auto children = load_block_children(conn->get(), "b-root0000");
  ASSERT_TRUE(children.ok());
  EXPECT_EQ(ids_of(*children), (std::vector<std::string>{"b-child001", "b-child002"}));
  EXPECT_EQ(ids_of((*children)[0].children), (std::vector<std::string>{"b-grand001"}));

  struct Case {
    const char* block_id;
    const char* expected;
  };
  // The stored text comes back as it is, even 'not-a-status', so it is not checked against the
  // known values. Without a metadata row the answer is "unreviewed", for the existing b-leaf0000
  // and equally for b-nothing0, which is no block at all.
  for (const Case& c : {Case{"b-root0000", "approved"}, Case{"b-leaf0000", "unreviewed"},
                        Case{"b-child002", "not-a-status"}, Case{"b-nothing0", "unreviewed"}}) {
    auto verification = block_verification(conn->get(), c.block_id);
    ASSERT_TRUE(verification.ok());
    EXPECT_EQ(*verification, c.expected) << c.block_id;
  }
  // The spoiled row lies two levels below the root, yet the whole call fails; no partial tree is
  // returned.
  ASSERT_TRUE(conn->get().exec("UPDATE blocks SET position = 'x' WHERE id = 'b-grand001'").ok());
  auto broken = load_block_children(conn->get(), "b-root0000");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().kind, WikiErrorKind::Sql);
  // Dropped last, since the loop above reads this table. b-root0000 now gives an error rather than
  // falling back to "unreviewed", which is kept for a missing row.
  ASSERT_TRUE(conn->get().exec("DROP TABLE block_meta").ok());
  auto gone = block_verification(conn->get(), "b-root0000");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().kind, WikiErrorKind::Sql);
}

}  // namespace
}  // namespace wiki
