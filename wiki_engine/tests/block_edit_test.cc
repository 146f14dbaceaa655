// Update, delete, move, property lines and anchors of blocks already on a
// page: each case is a page before, one edit, and the page after.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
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

using Edit = std::function<WikiResult<BlockEditResult>(const WikiIndex&)>;

// Helpers that put a page in place, run one edit and compare the file. Cases share block ids and
// page paths, so each helper clears its page from disk and index before the next case uses them
// again.
class BlockEdit : public testing::BlockFixture {
 protected:
  // The edit is stored as a function, because the index exists only once the test runs; the table
  // can thus describe an edit before there is anything to apply it to.
  struct Case {
    const char* name;
    const char* before;
    Edit edit;
    const char* after;  // the page after, new ids named
  };

  // A failed ASSERT leaves this function, so the remaining cases are skipped; the trace names the
  // case that stopped it.
  void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      page("pages/p.md", c.before);
      auto result = c.edit(index());
      ASSERT_TRUE(result.ok()) << result.error().display();
      EXPECT_EQ(result->page, "pages/p.md");
      // Ids created by the edit are not predictable, so they are replaced by b-NEW1, b-NEW2 and so
      // on before the comparison.
      EXPECT_EQ(with_new_ids_named(text("pages/p.md")), c.after);
      // Compares with the raw file text, not the one with named ids: "changed" has to agree with
      // whether the bytes differ. No case here is a dry run, so whatever changed must also be
      // committed.
      EXPECT_EQ(result->changed, std::string(c.before) != text("pages/p.md"));
      EXPECT_EQ(result->committed, result->changed);
      std::filesystem::remove(path("pages/p.md"));
      // Upserting a path whose file is gone takes the page out of the index. Without this step the
      // ids of one case would still be known when the next one reuses them.
      ASSERT_TRUE(upsert_page(index(), path("pages/p.md")).ok());
    }
  }

  // Identifies the file behind a path, so that a replacement by a new file with equal content can
  // be noticed. Returns 0 if stat fails.
  ino_t inode_of(const std::string& rel) const {
    struct stat st {};
    return ::stat(path(rel).c_str(), &st) == 0 ? st.st_ino : 0;
  }

  // Expects the exact error text and an untouched page. It uses pages/r.md, which is why that name
  // appears in the hash mismatch message.
  void expect_refused(const char* before, const Edit& edit, const std::string& error) {
    SCOPED_TRACE(error);
    page("pages/r.md", before);
    auto result = edit(index());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().display(), error);
    EXPECT_EQ(text("pages/r.md"), before);
    std::filesystem::remove(path("pages/r.md"));
    ASSERT_TRUE(upsert_page(index(), path("pages/r.md")).ok());
  }
};

// Builds an update that sets the block id and leaves the other fields at their defaults unless
// change fills them in. The closure holds copies of both arguments, so it can outlive this call
// and wait in a table.
Edit update(std::string id, std::function<void(UpdateBlockOp&)> change = {}) {
  return [=](const WikiIndex& index) {
    UpdateBlockOp op;
    op.block_id = id;
    // An empty std::function throws when called, so the default argument has to be tested first.
    if (change) change(op);
    return update_block(index, op);
  };
}

Edit remove(std::string id, bool include_children) {
  return [=](const WikiIndex& index) {
    DeleteBlockOp op;
    op.block_id = id;
    op.include_children = include_children;
    return delete_block(index, op);
  };
}

Edit move(std::string id, InsertPos position, bool include_children) {
  return [=](const WikiIndex& index) {
    MoveBlockOp op;
    op.block_id = id;
    op.position = position;
    op.include_children = include_children;
    return move_block(index, op);
  };
}

TEST_F(BlockEdit, UpdateReplacesOnlyTheBlocksOwnLines) {
  // Apart from the block's own lines, the page must come back byte for byte: blank lines, CRLF, a
  // tab before a list marker, a missing final line feed. When the new content holds two
  // paragraphs, the first keeps the old anchor and the second becomes a block with a new id.
  run_cases({
      {"no change asked re-renders to the same text", "# T ^b-hhhhhhhh\n\ntext ^b-aaaaaaaa\n",
       update("b-aaaaaaaa"), "# T ^b-hhhhhhhh\n\ntext ^b-aaaaaaaa\n"},
      {"new content", "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n",
       update("b-aaaaaaaa", [](UpdateBlockOp& op) { op.content = "changed"; }),
       "changed ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n"},
      {"new kind and level", "a ^b-aaaaaaaa\n",
       update("b-aaaaaaaa",
              [](UpdateBlockOp& op) {
                // The content is left unset, so the old text "a" is kept and just its form
                // changes, to "## a".
                op.kind = BlockKind::Heading;
                op.heading_level = 2;
              }),
       "## a ^b-aaaaaaaa\n"},
      {"list item with children keeps them, as tight as they were",
       "- p ^b-pppppppp\n  - c ^b-cccccccc\n",
       update("b-pppppppp", [](UpdateBlockOp& op) { op.content = "q"; }),
       "- q ^b-pppppppp\n  - c ^b-cccccccc\n"},
      {"blank lines after the block stay", "a ^b-aaaaaaaa\n\n\n\nb ^b-bbbbbbbb\n",
       update("b-aaaaaaaa", [](UpdateBlockOp& op) { op.content = "x"; }),
       "x ^b-aaaaaaaa\n\n\n\nb ^b-bbbbbbbb\n"},
      {"last block without final line feed", "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb",
       update("b-bbbbbbbb", [](UpdateBlockOp& op) { op.content = "c"; }),
       "a ^b-aaaaaaaa\n\nc ^b-bbbbbbbb"},
      {"CRLF page keeps its line ends", "a ^b-aaaaaaaa\r\n\r\nb ^b-bbbbbbbb\r\n",
       update("b-bbbbbbbb", [](UpdateBlockOp& op) { op.content = "c"; }),
       "a ^b-aaaaaaaa\r\n\r\nc ^b-bbbbbbbb\r\n"},
      {"a tab-indented block keeps its tab", "- a ^b-aaaaaaaa\n\t- b ^b-bbbbbbbb\n",
       update("b-bbbbbbbb", [](UpdateBlockOp& op) { op.content = "c"; }),
       "- a ^b-aaaaaaaa\n\t- c ^b-bbbbbbbb\n"},
      {"properties written back in their order", "t ^b-aaaaaaaa\n\nk:: v\n\nz:: w\n",
       update("b-aaaaaaaa", [](UpdateBlockOp& op) { op.content = "u"; }),
       "u ^b-aaaaaaaa\n\nk:: v\n\nz:: w\n"},
      {"an empty property list removes them", "t ^b-aaaaaaaa\n\nk:: v\n",
       update("b-aaaaaaaa", [](UpdateBlockOp& op) { op.properties = PropertyList{}; }),
       "t ^b-aaaaaaaa\n"},
      {"several paragraphs become several blocks", "t ^b-aaaaaaaa\n",
       update("b-aaaaaaaa", [](UpdateBlockOp& op) { op.content = "one\n\ntwo"; }),
       "one ^b-aaaaaaaa\n\ntwo ^b-NEW1\n"},
  });
}

TEST_F(BlockEdit, UpdatedCodeKeepsValidFencesWhateverItsIndentation) {
  struct Case {
    const char* name;
    const char* before;
    const char* content;  // the new content; none keeps the block's
    const char* after;
    const char* code;  // the code block's content once the page is read again
  };
  // Indented code is written back as a fence. In an item whose text starts at column 2, six spaces
  // are 2 for the item plus 4 for code, so the fence goes to column 2 and the anchor line with it.
  // Content with its own two spaces then stands at column 4 in the file and reads back with two. A
  // blank line inside the code stays empty, and a tab before a fence turns into four spaces.
  const std::vector<Case> cases = {
      {"tab-indented code", "\tT ^b-tttttttt\n", "U", "```\nU\n```\n^b-tttttttt\n", "U"},
      {"space-indented code", "    T ^b-tttttttt\n", "U", "```\nU\n```\n^b-tttttttt\n", "U"},
      {"indentation beyond four columns is code text", "      T ^b-tttttttt\n", "  U",
       "```\n  U\n```\n^b-tttttttt\n", "  U"},
      {"indented code in a list item", "- a ^b-aaaaaaaa\n\n      T ^b-tttttttt\n", "U",
       "- a ^b-aaaaaaaa\n\n  ```\n  U\n  ```\n  ^b-tttttttt\n", "U"},
      {"tab-indented code in a list item", "- a ^b-aaaaaaaa\n\n\t\tT ^b-tttttttt\n", "  U",
       "- a ^b-aaaaaaaa\n\n  ```\n    U\n  ```\n  ^b-tttttttt\n", "  U"},
      {"fenced code in a list item: its lines stay in the item",
       "- a ^b-aaaaaaaa\n  ```\n  x\n  ```\n  ^b-tttttttt\n", "y\n\nz",
       "- a ^b-aaaaaaaa\n  ```\n  y\n\n  z\n  ```\n  ^b-tttttttt\n", "y\n\nz"},
      {"tab-indented fence in a list item", "- a ^b-aaaaaaaa\n\t```\n\tx\n\t```\n\t^b-tttttttt\n",
       "y", "- a ^b-aaaaaaaa\n    ```\n    y\n    ```\n    ^b-tttttttt\n", "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page("pages/p.md", c.before);
    // The returned edit is called at once with the index, so the lambda may refer to the loop's
    // current case.
    auto result = update("b-tttttttt", [&](UpdateBlockOp& op) {
      if (c.content) op.content = c.content;
    })(index());
    ASSERT_TRUE(result.ok()) << result.error().display();
    EXPECT_EQ(text("pages/p.md"), c.after);
    // Joins kind and content so that one value checks both: the block must still be read as code,
    // with the indentation of the list item taken off again.
    EXPECT_EQ(value("SELECT kind || ':' || content FROM blocks WHERE id = 'b-tttttttt'"),
              std::string("code:") + c.code);
    // In these rows the code sits inside the item "- a". If its lines had lost their place, they
    // could be read as text of the item, whose content would then no longer be just "a".
    if (std::string(c.before).starts_with("- a")) {
      EXPECT_EQ(value("SELECT content FROM blocks WHERE id = 'b-aaaaaaaa'"), "a");
    }
    std::filesystem::remove(path("pages/p.md"));
    ASSERT_TRUE(upsert_page(index(), path("pages/p.md")).ok());
  }
}

TEST_F(BlockEdit, AnEditThatLeavesTheTextAsItWasWritesNothing) {
  const char* list = "- a ^b-aaaaaaaa\n- b ^b-bbbbbbbb\n- c ^b-cccccccc\n";
  const char* code = "- a ^b-aaaaaaaa\n\n  ```\n  x\n  ```\n  ^b-tttttttt\n";
  // Covers edits that ask for nothing, edits whose new content equals the old once the outer
  // blanks are gone, and moves whose destination is where the block already stands.
  const std::vector<std::pair<const char*, std::pair<const char*, Edit>>> cases = {
      {"update asking nothing", {"# T ^b-hhhhhhhh\n\ntext ^b-aaaaaaaa\n", update("b-aaaaaaaa")}},
      {"update to the same content",
       {"text ^b-aaaaaaaa\n",
        update("b-aaaaaaaa", [](UpdateBlockOp& op) { op.content = " text "; })}},
      {"update of code with its anchor line",
       {"```py\nx = 1\n```\n^b-tttttttt\n",
        update("b-tttttttt", [](UpdateBlockOp& op) { op.content = "x = 1"; })}},
      {"update of code in a list item", {code, update("b-tttttttt")}},
      {"update of an item with a child",
       {"- p ^b-pppppppp\n\n  - c ^b-cccccccc\n", update("b-pppppppp")}},
      {"move after itself", {list, move("b-bbbbbbbb", InsertPos::after("b-bbbbbbbb"), true)}},
      {"move before the block that follows it",
       {list, move("b-aaaaaaaa", InsertPos::before("b-bbbbbbbb"), false)}},
      {"move to first when first", {list, move("b-aaaaaaaa", InsertPos::first(), true)}},
      {"move to last when last", {list, move("b-cccccccc", InsertPos::last(), true)}},
      {"move code after itself", {code, move("b-tttttttt", InsertPos::after("b-tttttttt"), true)}},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    const auto& [before, run] = edit;
    page("pages/p.md", before);
    const auto written = std::filesystem::last_write_time(path("pages/p.md"));
    // The text alone can't show that no write took place, so the time and the inode are recorded
    // before the edit runs.
    const ino_t inode = inode_of("pages/p.md");
    auto result = run(index());
    ASSERT_TRUE(result.ok()) << result.error().display();
    EXPECT_FALSE(result->changed);
    EXPECT_FALSE(result->committed);
    EXPECT_EQ(result->diff, "");
    EXPECT_EQ(text("pages/p.md"), before);
    // Every write replaces the file by a new one: the same file, untouched.
    EXPECT_EQ(inode_of("pages/p.md"), inode);
    EXPECT_EQ(std::filesystem::last_write_time(path("pages/p.md")), written);
    std::filesystem::remove(path("pages/p.md"));
    ASSERT_TRUE(upsert_page(index(), path("pages/p.md")).ok());
  }
}

TEST_F(BlockEdit, UpdateNeverWritesTheReviewNoteIntoTheFile) {
  page("pages/p.md", "t ^b-aaaaaaaa\n");
  // The note is put into the database alone; the page has no line for it. An update writes the
  // block's properties back, so this key has to be left out of the file and still survive the
  // indexing that follows.
  exec("INSERT INTO properties (block_id, key, value) VALUES ('b-aaaaaaaa', 'review_note', 'n')");
  ASSERT_TRUE(update("b-aaaaaaaa", [](UpdateBlockOp& op) { op.content = "u"; })(index()).ok());
  EXPECT_EQ(text("pages/p.md"), "u ^b-aaaaaaaa\n");
  EXPECT_EQ(value("SELECT value FROM properties WHERE key = 'review_note'"), "n");
}

TEST_F(BlockEdit, DeleteRemovesTheBlockOrItsSubtree) {
  const char* tree = "- p ^b-pppppppp\n  - c ^b-cccccccc\n\nz ^b-zzzzzzzz\n";
  // Deleting a parent alone leaves the child's line as it was, including its two spaces of
  // indentation. With children, the blank line after the child belongs to the subtree and goes
  // too, so the page then begins with z. Removing the only block leaves an empty file.
  run_cases({
      {"own lines only", tree, remove("b-pppppppp", false), "  - c ^b-cccccccc\n\nz ^b-zzzzzzzz\n"},
      {"with children", tree, remove("b-pppppppp", true), "z ^b-zzzzzzzz\n"},
      {"the only block", "a ^b-aaaaaaaa\n", remove("b-aaaaaaaa", true), ""},
      // The blank lines after a block belong to it and go with it.
      {"the last block", "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n", remove("b-bbbbbbbb", true),
       "a ^b-aaaaaaaa\n\n"},
      {"a middle block", "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n\nc ^b-cccccccc",
       remove("b-bbbbbbbb", true), "a ^b-aaaaaaaa\n\nc ^b-cccccccc"},
  });
}

TEST_F(BlockEdit, MoveCarriesTheLinesVerbatim) {
  const char* three = "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n\nc ^b-cccccccc\n";
  // A block takes its trailing blank lines along, and a blank line is added where two paragraphs
  // would otherwise touch. Moving c to the front puts one after c, which had none, while the one
  // after b stays and now ends the page. List items get no such line: p follows z directly, and
  // the nested c stands right above p.
  run_cases({
      {"to first", three, move("b-cccccccc", InsertPos::first(), true),
       "c ^b-cccccccc\n\na ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n\n"},
      {"to last", three, move("b-aaaaaaaa", InsertPos::last(), true),
       "b ^b-bbbbbbbb\n\nc ^b-cccccccc\n\na ^b-aaaaaaaa\n\n"},
      {"to last next to text", "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n",
       move("b-aaaaaaaa", InsertPos::last(), true), "b ^b-bbbbbbbb\n\na ^b-aaaaaaaa\n\n"},
      {"before the block that follows it", three,
       move("b-aaaaaaaa", InsertPos::before("b-bbbbbbbb"), true), three},
      {"after itself puts it back", three, move("b-bbbbbbbb", InsertPos::after("b-bbbbbbbb"), true),
       three},
      {"after a block with children goes after them",
       "x ^b-xxxxxxxx\n\n- p ^b-pppppppp\n  - c ^b-cccccccc\n\nz ^b-zzzzzzzz\n",
       move("b-xxxxxxxx", InsertPos::after("b-pppppppp"), true),
       "- p ^b-pppppppp\n  - c ^b-cccccccc\n\nx ^b-xxxxxxxx\n\nz ^b-zzzzzzzz\n"},
      {"a nested item keeps its indentation, tight", "- p ^b-pppppppp\n  - c ^b-cccccccc\n",
       move("b-cccccccc", InsertPos::first(), true), "  - c ^b-cccccccc\n- p ^b-pppppppp\n"},
      {"with its children", "- p ^b-pppppppp\n  - c ^b-cccccccc\n\nz ^b-zzzzzzzz\n",
       move("b-pppppppp", InsertPos::last(), true),
       "z ^b-zzzzzzzz\n- p ^b-pppppppp\n  - c ^b-cccccccc\n\n"},
  });
}

TEST_F(BlockEdit, RefusalsNameTheCauseAndLeaveThePage) {
  const char* three = "a ^b-aaaaaaaa\n\n- p ^b-pppppppp\n  - c ^b-cccccccc\n";
  const std::string self = "other: cannot move a block relative to itself or its children";
  // The block p starts where a ends, so "after a" points at p's own first line and is refused like
  // "before p". The place behind the block's last line is not refused: moving a block after itself
  // is a case that succeeds and puts it back.
  expect_refused(three, move("b-pppppppp", InsertPos::after("b-aaaaaaaa"), true), self);
  expect_refused(three, move("b-pppppppp", InsertPos::before("b-pppppppp"), true), self);
  // The children's lines move along with p, so a position in front of one of them lies inside the
  // text being moved.
  expect_refused(three, move("b-pppppppp", InsertPos::before("b-cccccccc"), true), self);
  expect_refused(three, move("b-pppppppp", InsertPos::after("b-zzzzzzzz"), true),
                 "block not found: b-zzzzzzzz");
  expect_refused(three, update("b-zzzzzzzz"), "block not found: b-zzzzzzzz");
  expect_refused(three, remove("b-zzzzzzzz", true), "block not found: b-zzzzzzzz");
  expect_refused(three,
                 update("b-aaaaaaaa",
                        [](UpdateBlockOp& op) {
                          // A carriage return in a key would disturb the line that the property is
                          // written on, so the key is refused before the page is touched.
                          op.properties = PropertyList{{"k\r", "v"}};
                        }),
                 "other: invalid property key: k\r");
  expect_refused(
      three,
      [](const WikiIndex& index) {
        DeleteBlockOp op;
        op.block_id = "b-aaaaaaaa";
        // The blanks around the hash are missing from the expected message, so they are trimmed
        // before the comparison. Surrounding blanks alone can't cause a mismatch; here it comes
        // from hashing other text.
        op.expected_hash = "  " + content_hash("x") + " ";
        return delete_block(index, op);
      },
      "other: content hash mismatch for pages/r.md: expected " + content_hash("x") + ", current " +
          content_hash(three));
}

TEST_F(BlockEdit, ABlockWhoseAnchorLeftTheFileIsNotFound) {
  page("pages/p.md", "a ^b-aaaaaaaa\n");
  // Plain write() skips the index, which still knows the id while the file no longer has its
  // anchor. The edit must go by the file and refuse, since it has no line to replace.
  write("pages/p.md", "a\n");  // changed outside, not yet indexed
  auto result = update("b-aaaaaaaa")(index());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().display(), "block not found: b-aaaaaaaa");
}

TEST_F(BlockEdit, DryRunsReportWithoutWriting) {
  const char* before = "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n";
  page("pages/p.md", before);
  UpdateBlockOp up;
  up.block_id = "b-aaaaaaaa";
  up.content = "z";
  up.dry_run = true;
  auto updated = update_block(index(), up);
  DeleteBlockOp del;
  del.block_id = "b-aaaaaaaa";
  del.dry_run = true;
  auto deleted = delete_block(index(), del);
  // Both results are checked before the fields are read. The two dry runs follow one another on
  // the same page, so the delete still finds the block that the update would have changed.
  ASSERT_TRUE(updated.ok() && deleted.ok());
  // The diff shows just the lines that differ; the blank line and block b are not in it.
  EXPECT_EQ(updated->diff, "--- before\n+++ after\n-a ^b-aaaaaaaa\n+z ^b-aaaaaaaa\n");
  EXPECT_TRUE(updated->changed);
  EXPECT_FALSE(updated->committed);
  EXPECT_TRUE(deleted->changed);
  EXPECT_FALSE(deleted->committed);
  EXPECT_EQ(text("pages/p.md"), before);
  // A dry run must leave the index alone as well as the file.
  EXPECT_EQ(value("SELECT content FROM blocks WHERE id = 'b-aaaaaaaa'"), "a");
}

TEST_F(BlockEdit, PropertyLinesAreSetReplacedAndRemoved) {
  struct Case {
    const char* name;
    const char* before;
    const char* key;
    // No value asks for the property's removal, and so does a value made up of blanks.
    std::optional<std::string> value;
    const char* after;
  };
  // A new property goes below the anchor line, or below the properties already there, two columns
  // further in than the block: a block at column 4 gets its property at column 6. An existing one
  // is found also when written with "*" or with a blank before the "::". The key is compared as
  // plain text, so "a.b" does not match "axb". Blanks around key and value are dropped.
  const std::vector<Case> cases = {
      {"replace", "- task ^b-aaaaaaaa\n  - status:: open\n", "status", "done",
       "- task ^b-aaaaaaaa\n  - status:: done\n"},
      {"insert below the anchor line", "Text ^b-aaaaaaaa\n\nnext ^b-bbbbbbbb\n", " owner ", " me ",
       "Text ^b-aaaaaaaa\n  - owner:: me\n\nnext ^b-bbbbbbbb\n"},
      {"indented block line", "- a ^b-zzzzzzzz\n    - sub ^b-aaaaaaaa\n", "k", "v",
       "- a ^b-zzzzzzzz\n    - sub ^b-aaaaaaaa\n      - k:: v\n"},
      {"another block's property is not touched", "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n  - k:: old\n",
       "k", "new", "a ^b-aaaaaaaa\n  - k:: new\n\nb ^b-bbbbbbbb\n  - k:: old\n"},
      {"the key is literal and case-sensitive", "a ^b-aaaaaaaa\n  - axb:: 1\n  - Status:: 2\n",
       "a.b", "3", "a ^b-aaaaaaaa\n  - axb:: 1\n  - Status:: 2\n  - a.b:: 3\n"},
      {"remove", "a ^b-aaaaaaaa\n  * k :: v\n", "k", std::nullopt, "a ^b-aaaaaaaa\n"},
      {"a blank value removes", "a ^b-aaaaaaaa\n  - k:: v\n", "k", "  ", "a ^b-aaaaaaaa\n"},
      {"removing a missing key changes nothing", "a ^b-aaaaaaaa\r\n", "k", std::nullopt,
       "a ^b-aaaaaaaa\r\n"},
      {"a CRLF page keeps its line ends", "a ^b-aaaaaaaa\r\n\r\nb ^b-bbbbbbbb\r\n", "k", "v",
       "a ^b-aaaaaaaa\r\n  - k:: v\r\n\r\nb ^b-bbbbbbbb\r\n"},
      // A link that mentions the id comes first but is not the block's line.
      {"the anchor, not a mention of the id",
       "see [[p#^b-aaaaaaaa]] ^b-bbbbbbbb\n\na ^b-aaaaaaaa\n", "k", "v",
       "see [[p#^b-aaaaaaaa]] ^b-bbbbbbbb\n\na ^b-aaaaaaaa\n  - k:: v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page("pages/p.md", c.before);
    // The view borrows the string held in the table, which outlives the call. If the case has no
    // value, it stays empty and asks for removal.
    std::optional<std::string_view> value;
    if (c.value) value = *c.value;
    auto result = set_property(index(), "b-aaaaaaaa", c.key, value);
    ASSERT_TRUE(result.ok()) << result.error().display();
    EXPECT_EQ(text("pages/p.md"), c.after);
    std::filesystem::remove(path("pages/p.md"));
    ASSERT_TRUE(upsert_page(index(), path("pages/p.md")).ok());
  }
  page("pages/p.md", "a ^b-aaaaaaaa\n");
  // A key or value has to fit into one "key:: value" line, so a key that contains the separator
  // and a value with a line break are refused.
  const std::vector<std::pair<std::pair<const char*, const char*>, std::string>> refused = {
      {{" ", "v"}, "other: property key is required"},
      {{"a::b", "v"}, "other: invalid property key: a::b"},
      {{"k", "one\ntwo"}, "other: invalid property value for key k"},
  };
  for (const auto& [args, error] : refused) {
    auto result = set_property(index(), "b-aaaaaaaa", args.first, std::string_view(args.second));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().display(), error);
  }
  // Removing a property that isn't there succeeds, but the block itself must exist.
  EXPECT_EQ(set_property(index(), "b-zzzzzzzz", "k", std::nullopt).error().display(),
            "block not found: b-zzzzzzzz");
  EXPECT_EQ(text("pages/p.md"), "a ^b-aaaaaaaa\n");
}

TEST_F(BlockEdit, AnchorsGoWhereTheParserReadsThemAndASecondRunChangesNothing) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  // Text takes the anchor at the end of its last line; for a quote that is the last line with
  // content, not the bare ">". Code, images and tables get a line of their own below them,
  // indented to the list item they sit in. In the tilde case neither the backticks nor a closing
  // fence longer than the opening one may mislead the search for the end. An unclosed fence is
  // skipped, since an anchor after it would become part of the code.
  const std::vector<Case> cases = {
      {"heading and paragraph", "# Title\n\nSome text\n", "# Title ^b-NEW1\n\nSome text ^b-NEW2\n"},
      {"code then paragraph", "```\nx\n```\n\npara\n", "```\nx\n```\n^b-NEW1\n\npara ^b-NEW2\n"},
      {"tilde fence with a longer closing fence", "~~~\n```\n~~~~\n", "~~~\n```\n~~~~\n^b-NEW1\n"},
      {"an unclosed fence gets no anchor inside it", "text\n\n```\ncode\n",
       "text ^b-NEW1\n\n```\ncode\n"},
      {"code in a list item: the anchor line is indented into the item",
       "- a ^b-aaaaaaaa\n\n  ```\n  x\n  ```\n",
       "- a ^b-aaaaaaaa\n\n  ```\n  x\n  ```\n  ^b-NEW1\n"},
      {"indented code in a list item: indented as the item's text, not as code",
       "- a ^b-aaaaaaaa\n\n      x\n", "- a ^b-aaaaaaaa\n\n      x\n  ^b-NEW1\n"},
      {"image", "![a](x.png)\n", "![a](x.png)\n^b-NEW1\n"},
      {"table", "| a | b |\n|---|---|\n| 1 | 2 |\n", "| a | b |\n|---|---|\n| 1 | 2 |\n^b-NEW1\n"},
      {"quote", "> a\n> b\n>\n", "> a\n> b ^b-NEW1\n>\n"},
      {"a paragraph over two lines is anchored on its last", "one\ntwo\n", "one\ntwo ^b-NEW1\n"},
      {"list item with continuation and child", "- a\n  more\n  - b\n",
       "- a\n  more ^b-NEW1\n  - b ^b-NEW2\n"},
      {"CRLF page keeps its line ends", "a\r\n\r\nb ^b-bbbbbbbb\r\n",
       "a ^b-NEW1\r\n\r\nb ^b-bbbbbbbb\r\n"},
      {"pipe lines without a delimiter row: on the last", "| a |\n| b |\n",
       "| a |\n| b | ^b-NEW1\n"},
      {"property lines: on the last, out of the values", "type:: [[F]]\nplatforms:: [[A]]\n",
       "type:: [[F]]\nplatforms:: [[A]] ^b-NEW1\n"},
      {"anchored blocks stay", "- x ^b-xxxxxxxx\n", "- x ^b-xxxxxxxx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page("pages/p.md", c.before);
    auto first = assign_anchors(index(), "pages/p.md");
    ASSERT_TRUE(first.ok()) << first.error().display();
    const std::string once = text("pages/p.md");
    EXPECT_EQ(with_new_ids_named(once), c.after);
    // The second run has to find the anchors of the first exactly where they were written. If one
    // were in a place the parser doesn't read, its block would seem to have none and get another
    // id.
    auto second = assign_anchors(index(), "pages/p.md");
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second->empty());
    EXPECT_EQ(text("pages/p.md"), once);
    // Every id written is the block's id in the index.
    for (const std::string& id : *first) EXPECT_TRUE(get_block(index(), id, false).ok()) << id;
    std::filesystem::remove(path("pages/p.md"));
    ASSERT_TRUE(upsert_page(index(), path("pages/p.md")).ok());
  }
  EXPECT_EQ(assign_anchors(index(), "../x.md").error().display(),
            "other: invalid page path: ../x.md");
  // A page without a file is an Io error, in contrast to the path above, which is refused for its
  // form.
  EXPECT_EQ(assign_anchors(index(), "pages/none.md").error().kind, WikiErrorKind::Io);
}

}  // namespace
}  // namespace wiki
