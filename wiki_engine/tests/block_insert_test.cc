/*
 * Checks what write_block does to a page file and to the index, with most expected pages spelled
 * out in full. A helper builds a plain list-item insert, and each test changes the fields it is
 * about before handing it to write_block. The first test runs a table of positions; the others
 * cover refusals, unreadable pages, dry runs, metadata that fails to write, and which blocks
 * metadata reaches. Generated ids differ from call to call, so file text is compared after they
 * are replaced by fixed names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/records/block.h"
#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

class BlockInsert : public testing::BlockFixture {
 protected:
  // Without a parent the insert is at page level. The page given here is only a default for the
  // table of positions, which puts each case on a page of its own.
  static WriteBlockOp op(std::string page, InsertPos position,
                         std::optional<std::string> parent = std::nullopt) {
    WriteBlockOp o;
    o.page = std::move(page);
    o.position = std::move(position);
    o.parent = std::move(parent);
    o.kind = BlockKind::ListItem;
    o.content = "new";
    return o;
  }
};

// Compares whole files, so a lost blank line, a changed line end or a wrong indentation fails just
// as a misplaced block does.
TEST_F(BlockInsert, PlacesTheBlockAndKeepsEveryOtherLine) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no page file yet
    WriteBlockOp op;
    const char* after;
  };
  const std::string p = "pages/p.md";
  // At page level an unknown sibling id is no error: "after" falls back to the end of the page and
  // "before" to the start. Under a parent the same id is refused, as the next test shows. A child
  // is indented from its parent's line: two spaces under "- p", a tab and two spaces under a
  // tab-indented item, and none under a heading. A list item joins a tight list without a blank
  // line, but is set apart from a paragraph that follows it.
  const std::vector<Case> cases = {
      {"missing page, first", nullptr, op(p, InsertPos::first()), "- new ^b-NEW1\n"},
      {"missing page, last", nullptr, op(p, InsertPos::last()), "- new ^b-NEW1\n"},
      {"last on a page without final line feed", "a ^b-aaaaaaaa", op(p, InsertPos::last()),
       "a ^b-aaaaaaaa\n- new ^b-NEW1\n"},
      {"first", "a ^b-aaaaaaaa\n", op(p, InsertPos::first()), "- new ^b-NEW1\n\na ^b-aaaaaaaa\n"},
      {"first goes after the front matter", "---\ntitle: T\n---\nbody ^b-aaaaaaaa\n",
       op(p, InsertPos::first()), "---\ntitle: T\n---\n- new ^b-NEW1\n\nbody ^b-aaaaaaaa\n"},
      {"after a sibling in a tight list", "- a ^b-aaaaaaaa\n- b ^b-bbbbbbbb\n",
       op(p, InsertPos::after("b-aaaaaaaa")), "- a ^b-aaaaaaaa\n- new ^b-NEW1\n- b ^b-bbbbbbbb\n"},
      {"before a sibling", "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n",
       op(p, InsertPos::before("b-bbbbbbbb")), "a ^b-aaaaaaaa\n\n- new ^b-NEW1\n\nb ^b-bbbbbbbb\n"},
      {"after a block with children goes after its subtree",
       "- p ^b-pppppppp\n  - c ^b-cccccccc\n\nz ^b-zzzzzzzz\n",
       op(p, InsertPos::after("b-pppppppp")),
       "- p ^b-pppppppp\n  - c ^b-cccccccc\n\n- new ^b-NEW1\n\nz ^b-zzzzzzzz\n"},
      // A link that mentions the id on an earlier line is not the block.
      {"before a block linked from an earlier line",
       "see [[p#^b-bbbbbbbb]] ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n",
       op(p, InsertPos::before("b-bbbbbbbb")),
       "see [[p#^b-bbbbbbbb]] ^b-aaaaaaaa\n\n- new ^b-NEW1\n\nb ^b-bbbbbbbb\n"},
      {"after an id not on the page appends", "a ^b-aaaaaaaa\n",
       op(p, InsertPos::after("b-zzzzzzzz")), "a ^b-aaaaaaaa\n- new ^b-NEW1\n"},
      {"before an id not on the page inserts at the start", "a ^b-aaaaaaaa\n",
       op(p, InsertPos::before("b-zzzzzzzz")), "- new ^b-NEW1\n\na ^b-aaaaaaaa\n"},
      {"CRLF page keeps its line ends", "a ^b-aaaaaaaa\r\n\r\nb ^b-bbbbbbbb\r\n",
       op(p, InsertPos::after("b-aaaaaaaa")),
       "a ^b-aaaaaaaa\r\n\r\n- new ^b-NEW1\r\n\r\nb ^b-bbbbbbbb\r\n"},
      {"blank parent is page level", "a ^b-aaaaaaaa\n", op(p, InsertPos::first(), "  "),
       "- new ^b-NEW1\n\na ^b-aaaaaaaa\n"},
      {"first child", "- p ^b-pppppppp\n  - c ^b-cccccccc\n",
       op(p, InsertPos::first(), "b-pppppppp"),
       "- p ^b-pppppppp\n  - new ^b-NEW1\n  - c ^b-cccccccc\n"},
      {"first child of a childless block", "- p ^b-pppppppp\n- q ^b-qqqqqqqq\n",
       op(p, InsertPos::first(), "b-pppppppp"),
       "- p ^b-pppppppp\n  - new ^b-NEW1\n- q ^b-qqqqqqqq\n"},
      {"last child of the page's last block", "- p ^b-pppppppp\n",
       op(p, InsertPos::last(), "b-pppppppp"), "- p ^b-pppppppp\n  - new ^b-NEW1\n"},
      {"last child of a heading keeps its indentation", "# H ^b-hhhhhhhh\n",
       op(p, InsertPos::last(), "b-hhhhhhhh"), "# H ^b-hhhhhhhh\n- new ^b-NEW1\n"},
      {"child after a sibling", "- p ^b-pppppppp\n  - c ^b-cccccccc\n  - d ^b-dddddddd\n",
       op(p, InsertPos::after("b-cccccccc"), "b-pppppppp"),
       "- p ^b-pppppppp\n  - c ^b-cccccccc\n  - new ^b-NEW1\n  - d ^b-dddddddd\n"},
      {"child before a sibling", "- p ^b-pppppppp\n  - c ^b-cccccccc\n  - d ^b-dddddddd\n",
       op(p, InsertPos::before("b-cccccccc"), "b-pppppppp"),
       "- p ^b-pppppppp\n  - new ^b-NEW1\n  - c ^b-cccccccc\n  - d ^b-dddddddd\n"},
      {"tab-indented parent", "- a ^b-aaaaaaaa\n\t- p ^b-pppppppp\n",
       op(p, InsertPos::last(), "b-pppppppp"),
       "- a ^b-aaaaaaaa\n\t- p ^b-pppppppp\n\t  - new ^b-NEW1\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBlockOp o = c.op;
    // A copy is changed because the cases are const. The numbered folder gives every case a path
    // that no earlier case has used.
    o.page = "pages/case" + std::to_string(n++) + "/p.md";
    // With no text the file is left missing, so write_block has to create both the page and its
    // folder.
    if (c.before) page(o.page, c.before);
    auto result = write_block(index(), o);
    ASSERT_TRUE(result.ok()) << result.error().display();
    EXPECT_TRUE(result->committed);
    // The first generated id becomes b-NEW1, which lets the table hold constant text. Ids written
    // by the case itself, such as b-aaaaaaaa, stay as they are.
    EXPECT_EQ(with_new_ids_named(text(o.page)), c.after);
    // The new block is indexed under its id, on its page.
    auto stored = get_block(index(), result->block_id, false);
    ASSERT_TRUE(stored.ok()) << stored.error().display();
    EXPECT_EQ(stored->page_id, o.page);
    EXPECT_EQ(stored->content, "new");
    // The next case's page reuses the ids.
    std::filesystem::remove(path(o.page));
    // Indexing the path after its file is gone clears the rows of that page; otherwise b-aaaaaaaa
    // would still belong to it when the next case writes the same id elsewhere.
    ASSERT_TRUE(upsert_page(index(), path(o.page)).ok());
  }
}

TEST_F(BlockInsert, RefusalsLeaveThePageAsItWas) {
  const std::string p = "pages/p.md";
  // Three levels deep, so that g is below p without being its direct child, which the grandchild
  // case needs.
  const std::string before = "- p ^b-pppppppp\n  - c ^b-cccccccc\n    - g ^b-gggggggg\n";
  page(p, before);
  WriteBlockOp stale = op(p, InsertPos::last());
  // A hash of text the page never had stands for a caller that read the page before someone else
  // changed it.
  stale.expected_hash = content_hash("other text");
  WriteBlockOp bad_property = op(p, InsertPos::last());
  // Written out as it is, the value would break into a second line that reads as a property of its
  // own, "next:: line".
  bad_property.properties = {{"k", "v\nnext:: line"}};
  WriteBlockOp bad_key = op(p, InsertPos::last());
  // The "::" separates key from value, so a key that contains it could not be read back as the
  // same key.
  bad_key.properties = {{"a::b", "v"}};
  struct Case {
    const char* name;
    WriteBlockOp op;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"parent not on the page", op(p, InsertPos::last(), "b-zzzzzzzz"),
       "block not found: b-zzzzzzzz"},
      {"sibling not on the page", op(p, InsertPos::after("b-zzzzzzzz"), "b-pppppppp"),
       "block not found: b-zzzzzzzz"},
      {"grandchild as sibling", op(p, InsertPos::after("b-gggggggg"), "b-pppppppp"),
       "other: target block b-gggggggg is not a direct child of parent b-pppppppp"},
      {"stale hash", stale,
       "other: content hash mismatch for pages/p.md: expected " + content_hash("other text") +
           ", current " + content_hash(before)},
      {"line break in a property value", bad_property, "other: invalid property value for key k"},
      {"\"::\" in a property key", bad_key, "other: invalid property key: a::b"},
      {"page outside the root", op("../p.md", InsertPos::last()),
       "other: invalid page path: ../p.md"},
      {"not a Markdown page", op("pages/p.txt", InsertPos::last()),
       "other: page must be a markdown file: pages/p.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = write_block(index(), c.op);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().display(), c.error);
    // Checked after every case, so a refusal that comes after part of the work still may not leave
    // a trace in the file.
    EXPECT_EQ(text(p), before);
  }
  // The comparison in the loop looks at p.md only, so the page with the refused extension is
  // checked for separately.
  EXPECT_FALSE(std::filesystem::exists(root() / "pages/p.txt"));
}

TEST_F(BlockInsert, AnUnreadablePageIsAnErrorNotAnEmptyPage) {
  // The byte E9 followed by a space is not valid UTF-8. Treating such a page as empty would
  // replace its text with the new block alone, so the file has to stay as it is.
  write("pages/bad.md", "caf\xE9 ^b-aaaaaaaa\n");
  auto result = write_block(index(), op("pages/bad.md", InsertPos::last()));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, WikiErrorKind::Io);
  EXPECT_EQ(text("pages/bad.md"), "caf\xE9 ^b-aaaaaaaa\n");

  // A folder with a page's name is the second way to fail: the path exists, so it is not a missing
  // page to be created, yet it cannot be read as a file.
  std::filesystem::create_directories(root() / "pages/folder.md");
  auto folder = write_block(index(), op("pages/folder.md", InsertPos::last()));
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().kind, WikiErrorKind::Io);
}

TEST_F(BlockInsert, DryRunShowsTheDiffAndTouchesNothing) {
  page("pages/p.md", "a ^b-aaaaaaaa\n");
  WriteBlockOp o = op("pages/p.md", InsertPos::last());
  o.dry_run = true;
  // Even empty metadata would be written by a real insert, so setting it gives the count of
  // block_meta rows below something to catch.
  o.meta = BlockMetaUpdate{};
  auto first = write_block(index(), o);
  auto second = write_block(index(), o);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_FALSE(first->committed);
  // The diff holds the added line alone, without the unchanged line above it.
  EXPECT_EQ(first->diff, "--- before\n+++ after\n+- new ^" + first->block_id + "\n");
  // Each call makes a new id, so the id shown by a dry run is not the one a later write will use.
  EXPECT_NE(first->block_id, second->block_id);
  EXPECT_EQ(text("pages/p.md"), "a ^b-aaaaaaaa\n");
  EXPECT_EQ(value("SELECT COUNT(*) FROM blocks"), "1");
  EXPECT_EQ(value("SELECT COUNT(*) FROM block_meta"), "0");
  // A dry run into a page that does not exist creates nothing either.
  o.page = "pages/none/new.md";
  ASSERT_TRUE(write_block(index(), o).ok());
  EXPECT_FALSE(std::filesystem::exists(root() / "pages/none"));
}

// The metadata is written with the page's rows: when it cannot be, neither
// the rows nor the file keep the block, and a page the write would have
// created does not appear.
TEST_F(BlockInsert, MetadataThatCannotBeWrittenLeavesPageAndRowsAsTheyWere) {
  const std::string before = "a ^b-aaaaaaaa\n";
  page("pages/p.md", before);
  // Lets the page and block rows go in normally and fails only at the metadata, the point where a
  // partly finished write would show.
  exec("CREATE TRIGGER refuse BEFORE INSERT ON block_meta BEGIN SELECT RAISE(ABORT, 'no'); END");
  // The first page exists and must keep its text; the second does not and must not be left behind.
  for (const std::string p : {"pages/p.md", "pages/new/q.md"}) {
    SCOPED_TRACE(p);
    WriteBlockOp o = op(p, InsertPos::last());
    WriteBlockOp child;
    child.kind = BlockKind::Paragraph;
    child.content = "kid";
    // Only the child carries metadata, so the failure also proves that the metadata of nested
    // blocks is part of the same write.
    child.meta = BlockMetaUpdate{};
    o.children = {child};
    auto result = write_block(index(), o);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().display(), "sqlite error: no");
  }
  EXPECT_EQ(text("pages/p.md"), before);
  EXPECT_FALSE(std::filesystem::exists(root() / "pages/new/q.md"));
  // The one row left is the block from before, so neither "new" nor "kid" stayed in the index.
  EXPECT_EQ(rows("SELECT page_id, content FROM blocks"),
            (std::vector<std::vector<std::string>>{{"pages/p.md", "a"}}));
  EXPECT_EQ(value("SELECT COUNT(*) FROM pages"), "1");
}

// Metadata on an operation reaches each block its content turns into. Metadata on a child covers
// that child with everything below it, but the outer operation's metadata does not pass down to a
// child that has none.
TEST_F(BlockInsert, MetadataCoversEveryWrittenIdAndChildSubtrees) {
  page("pages/p.md", "a ^b-aaaaaaaa\n");
  WriteBlockOp o = op("pages/p.md", InsertPos::last());
  o.kind = BlockKind::Paragraph;
  // The blank line splits the content into two paragraphs, so one operation writes two ids and
  // both need a metadata row.
  o.content = "one\n\ntwo";
  o.meta = BlockMetaUpdate{};
  o.meta->source = Provenance::LlmGenerated;
  WriteBlockOp child;
  child.kind = BlockKind::ListItem;
  child.content = "child";
  // Copied before child gets its metadata and children, so the grandchild starts with neither.
  WriteBlockOp grandchild = child;
  grandchild.content = "grandchild";
  grandchild.meta = BlockMetaUpdate{};
  grandchild.meta->source = Provenance::UserCreated;  // covered by the child's
  child.children = {grandchild};
  child.meta = BlockMetaUpdate{};
  child.meta->source = Provenance::DirectExtract;
  // Copied after child was filled in, so its metadata and children have to be taken out again.
  WriteBlockOp bare = child;
  bare.meta.reset();
  bare.children.clear();
  o.children = {child, bare};
  auto result = write_block(index(), o);
  ASSERT_TRUE(result.ok()) << result.error().display();
  // The left join keeps blocks that have no metadata row, shown as NULL, and src_line puts the
  // rows in page order. The grandchild comes out as direct_extract although it asked for
  // user_created, and the last child, the bare one, stays NULL.
  EXPECT_EQ(rows("SELECT b.content, m.source FROM blocks b LEFT JOIN block_meta m"
                 " ON m.block_id = b.id ORDER BY b.src_line"),
            (std::vector<std::vector<std::string>>{{"a", "NULL"},
                                                   {"one", "llm_generated"},
                                                   {"two", "llm_generated"},
                                                   {"child", "direct_extract"},
                                                   {"grandchild", "direct_extract"},
                                                   {"child", "NULL"}}));
}

}  // namespace
}  // namespace wiki
