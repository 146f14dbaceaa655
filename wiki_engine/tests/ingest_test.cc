/*
 * Runs page files through upsert_page against a real index and reads the resulting rows back with
 * SQL. The first tests cover the outcome of one call: updated, unchanged, deleted or an error that
 * leaves the rows as they were. The next ones cover what is stored for pages, blocks, properties,
 * tags and reference targets. The last group adds review state that no page file contains, then
 * edits or deletes pages to see which state survives. In these tests a file is written first and
 * then upserted, since writing alone does not touch the index.
 */
#include "indexer/ingest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/index_fixture.h"
#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

using testing::IndexFixture;
using Kind = UpsertOutcome::Kind;

// The helper is for calls that should succeed: a failure is recorded and a default outcome
// returned, so the test continues. Tests that expect an error call upsert_page themselves to look
// at it.
class IngestTest : public IndexFixture {
 protected:
  UpsertOutcome upsert(const std::filesystem::path& p) const {
    auto r = upsert_page(index(), p);
    EXPECT_TRUE(r.ok()) << r.error().display();
    return r.ok() ? *r : UpsertOutcome{};
  }
};

TEST_F(IngestTest, SameBytesAreUnchangedAndLeaveTheRowAlone) {
  const auto p = write("pages/a.md", "# A\n\nText #x ^b-aaaaaaaa\n");
  EXPECT_EQ(upsert(p).kind, Kind::Updated);
  // The value 7 is a mark that indexing would overwrite. While it can still be read, the row has
  // not been rewritten.
  exec("UPDATE pages SET indexed_at = 7");
  EXPECT_EQ(upsert(p).kind, Kind::Unchanged);
  // Moves the file time an hour ahead with the bytes untouched, so a newer time alone must not
  // cause indexing.
  std::filesystem::last_write_time(
      p, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_EQ(upsert(p).kind, Kind::Unchanged);
  EXPECT_EQ(value("SELECT indexed_at FROM pages WHERE id = 'pages/a.md'"), "7");
  // Changed bytes are indexed whatever the time says.
  write("pages/a.md", "# A\n\nOther\n");
  EXPECT_EQ(upsert(p).kind, Kind::Updated);
  EXPECT_NE(value("SELECT indexed_at FROM pages WHERE id = 'pages/a.md'"), "7");
}

// The extension matches in either case, but a file named just ".md" has no name before it and is
// not a page. A skipped file answers Unchanged, the same as an indexed page with equal bytes, so
// the ids in the table are checked as well.
TEST_F(IngestTest, OnlyMarkdownNamesAreIndexed) {
  struct Case {
    const char* rel;
    Kind kind;
  } cases[] = {
      {"pages/Notes.MD", Kind::Updated},    {"pages/x.mD", Kind::Updated},
      {"pages/notes.txt", Kind::Unchanged}, {"pages/.md", Kind::Unchanged},
      {"pages/noext", Kind::Unchanged},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upsert(write(c.rel, "text\n")).kind, c.kind) << c.rel;
  }
  EXPECT_EQ(value("SELECT group_concat(id, ',') FROM (SELECT id FROM pages ORDER BY id)"),
            "pages/Notes.MD,pages/x.mD");
}

TEST_F(IngestTest, MissingFileDeletesItsRows) {
  const auto p = write("pages/a.md", "para ^b-aaaaaaaa\n");
  ASSERT_EQ(upsert(p).kind, Kind::Updated);
  std::filesystem::remove(p);
  EXPECT_EQ(upsert(p).kind, Kind::Deleted);
  EXPECT_EQ(value("SELECT COUNT(*) FROM pages"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM blocks"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM fts"), "0");
  // Deleted means that the file is not there, not that rows were removed: this page was never
  // indexed and gets the same answer.
  EXPECT_EQ(upsert(path("pages/never.md")).kind, Kind::Deleted);
}

TEST_F(IngestTest, FailuresToReadAreErrorsAndKeepTheRows) {
  // Both pages are indexed first, so that the failures have rows to keep.
  const auto folder_page = write("pages/folder.md", "was a file ^b-folderaa\n");
  const auto loop_page = write("pages/loop.md", "was a file ^b-loopaaaa\n");
  ASSERT_EQ(upsert(folder_page).kind, Kind::Updated);
  ASSERT_EQ(upsert(loop_page).kind, Kind::Updated);
  std::filesystem::remove(folder_page);
  // A folder now stands at the page's path. Something exists there, so this must not be taken for
  // a missing file, which would delete the rows.
  std::filesystem::create_directories(folder_page);
  std::filesystem::remove(loop_page);
  // A link to itself cannot even be examined.
  std::filesystem::create_symlink("loop.md", loop_page);
  for (const auto& p : {folder_page, loop_page}) {
    auto failed = upsert_page(index(), p);
    ASSERT_FALSE(failed.ok()) << p;
    EXPECT_EQ(failed.error().kind, WikiErrorKind::Io) << p;
    EXPECT_NE(failed.error().display().find("(os error "), std::string::npos)
        << failed.error().display();
  }
  // Both blocks are still indexed after the two failures: a page that cannot be read for now loses
  // nothing.
  EXPECT_EQ(value("SELECT group_concat(id, ',') FROM (SELECT id FROM blocks ORDER BY id)"),
            "b-folderaa,b-loopaaaa");

  // A path beside the root is refused with its own error kind. No file was written there by this
  // test, yet the answer is not Deleted.
  auto outside = upsert_page(index(), root().parent_path() / "elsewhere.md");
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error().kind, WikiErrorKind::OutsideRoot);
}

TEST_F(IngestTest, PageRowColumns) {
  upsert(write("pages/plain name.md", "just text\n"));
  upsert(write("concepts/c.md", "---\ntitle: Given\nz: 1\na: [x]\n---\n\n# Heading\n"));
  // With neither frontmatter nor heading, the title is the file name without its extension. "just
  // text" and its newline make the 10 bytes. The missing frontmatter is stored as the JSON text
  // null, while parse_error is a real SQL NULL, which rows() gives as "NULL".
  EXPECT_EQ(
      rows("SELECT title, kind, frontmatter, has_unanchored_blocks, parse_error, "
           "size_bytes FROM pages WHERE id = 'pages/plain name.md'"),
      (std::vector<std::vector<std::string>>{{"plain name", "page", "null", "1", "NULL", "10"}}));
  // The frontmatter title wins over the heading.
  EXPECT_EQ(value("SELECT title FROM pages WHERE id = 'concepts/c.md'"), "Given");
  EXPECT_EQ(value("SELECT kind FROM pages WHERE id = 'concepts/c.md'"), "concept");
  // Keys are stored sorted, not in file order: z comes before a in the file and last here.
  EXPECT_EQ(value("SELECT frontmatter FROM pages WHERE id = 'concepts/c.md'"),
            R"({"a":["x"],"title":"Given","z":1})");
  EXPECT_EQ(value("SELECT content_hash FROM pages WHERE id = 'pages/plain name.md'"),
            content_hash("just text\n"));
}

TEST_F(IngestTest, InvalidUtf8IsHashedAsReadAndParsedWithReplacement) {
  // The byte C3 opens a two-byte UTF-8 sequence, but a space follows it. The stored content has
  // U+FFFD, bytes EF BF BD, in its place, and the space is kept.
  const std::string bytes = "caf\xC3 bar ^b-aaaaaaaa\n";
  upsert(write("pages/bad.md", bytes));
  // The hash covers the bytes on disk, not the repaired text, so it can be compared with the file
  // as it is read next time.
  EXPECT_EQ(value("SELECT content_hash FROM pages"), content_hash(bytes));
  EXPECT_EQ(value("SELECT content FROM blocks WHERE id = 'b-aaaaaaaa'"), "caf\xEF\xBF\xBD bar");
}

TEST_F(IngestTest, BlockRowsPropertiesTagsAndRefs) {
  upsert(write("pages/a.md",
               "# Top ^b-aaaaaaaa\n\n"
               "Body ^b-bbbbbbbb\n\nkey:: one\nkey:: two\nother:: x\n\n"
               "See #a and #b with [[Foo]] ^b-cccccccc\n"));
  // The property lines belong to the block before them, and of two lines with the same key the
  // last one wins.
  EXPECT_EQ(value("SELECT value FROM properties WHERE block_id = 'b-bbbbbbbb' AND key = 'key'"),
            "two");
  EXPECT_EQ(value("SELECT tags FROM fts WHERE block_id = 'b-cccccccc'"), "a b");
  EXPECT_EQ(value("SELECT tags FROM fts WHERE block_id = 'b-aaaaaaaa'"), "");
  EXPECT_EQ(value("SELECT page_title FROM fts WHERE block_id = 'b-cccccccc'"), "Top");
  // Tags count as resolved at once, since they need no page to point to. Foo stays unresolved
  // because no such page is indexed.
  EXPECT_EQ(rows("SELECT target, kind, resolved FROM refs ORDER BY id"),
            (std::vector<std::vector<std::string>>{
                {"a", "tag", "1"}, {"b", "tag", "1"}, {"Foo", "page_link", "0"}}));
  // Three blocks, one for each anchor: the paragraph of property lines does not become a block. A
  // block seen for the first time has equal times.
  EXPECT_EQ(value("SELECT COUNT(*) FROM blocks WHERE page_id = 'pages/a.md' AND "
                  "created_at = updated_at"),
            "3");
}

// A page part with a slash is a path and gets exactly one .md; a bare name is trimmed and loses
// its .md, even a doubled one. References without a page part point into the page that holds them,
// here pages/a.md. Block anchors drop their caret, so [[a/b#^b-Xy12ab34]] becomes
// a/b.md#b-Xy12ab34.
TEST_F(IngestTest, StoredTargets) {
  struct Case {
    RefKind kind;
    const char* raw;
    const char* target;  // media: the parser's target
    const char* stored;
  } cases[] = {
      {RefKind::BlockRef, "[[concepts/x#^b-Xy12ab34]]", "", "concepts/x.md#b-Xy12ab34"},
      {RefKind::BlockRef, "[[a/b#^b-Xy12ab34]]", "", "a/b.md#b-Xy12ab34"},
      {RefKind::BlockRef, "[[Foo#^b-Xy12ab34]]", "", "Foo#b-Xy12ab34"},
      {RefKind::BlockRef, "((b-Xy12ab34))", "", "pages/a.md#b-Xy12ab34"},
      {RefKind::Heading, "[[#Intro]]", "", "pages/a.md#Intro"},
      {RefKind::Heading, "[[Foo#Intro]]", "", "Foo#Intro"},
      {RefKind::PageLink, "[[Foo]]", "", "Foo"},
      {RefKind::PageLink, "[[Foo.md]]", "", "Foo"},
      {RefKind::PageLink, "[[ Foo.md.md ]]", "", "Foo"},
      {RefKind::PageLink, "[[dir/Foo.md]]", "", "dir/Foo.md"},
      {RefKind::Embed, "![[concepts/Bar]]", "", "concepts/Bar.md"},
      {RefKind::Embed, "![[Bar]]", "", "Bar"},
      {RefKind::Tag, "#tag", "", "tag"},
      {RefKind::Tag, "#project/x", "", "project/x"},
      {RefKind::Media, "img/a.png", "img/a.png", "img/a.png"},
      {RefKind::Media, "img/b.png", "", "img/b.png"},
      {RefKind::PageLink, "", "", "pages/a.md"},
  };
  // Only one media case sets a target. The others leave it empty, so their result has to come from
  // the raw text, as img/b.png shows for media.
  for (const Case& c : cases) {
    Ref ref;
    ref.kind = c.kind;
    ref.raw_text = c.raw;
    ref.target = c.target;
    EXPECT_EQ(normalize_ref_target(ref, "pages/a.md"), c.stored) << c.raw;
  }
}

// Block state that lives only in the database, attached to b-keepkeep
// (anchor survives) and b-dropdrop (anchor removed).
class BlockStateTest : public IngestTest {
 protected:
  // The page is indexed first and the state added afterwards by SQL, so that a later upsert has
  // something to keep or drop. Both blocks get the same state, and the anchor alone decides what
  // happens to it.
  void SetUp() override {
    IngestTest::SetUp();
    page_ = write("pages/a.md", "Kept ^b-keepkeep\n\nDropped ^b-dropdrop\n");
    ASSERT_EQ(upsert(page_).kind, Kind::Updated);
    for (const char* id : {"b-keepkeep", "b-dropdrop"}) {
      const std::string b = id;
      exec(
          "INSERT INTO block_meta (block_id, source, source_doc, source_locator, model_id, "
          "confidence, verification, agent_session_id, reviewed_by, reviewed_at, created_at) "
          "VALUES ('" +
          b +
          "', 'llm_generated', 'doc.pdf', 'p. 3', 'm1', 0.25, 'approved', "
          "'s1', 'ann', 11, 5)");
      // Two history rows for each block make four in all, so a test can tell half of them kept
      // from all or none.
      exec(
          "INSERT INTO review_history (block_id, from_verification, to_verification, "
          "reviewed_by, reviewed_at, note, created_at) VALUES ('" +
          b + "', NULL, 'flagged', 'ann', 9, 'n1', 9), ('" + b +
          "', 'flagged', 'approved', 'bob', 10, NULL, 10)");
      // The note shares its table with properties parsed from the text, so replacing those on a
      // new upsert must spare it.
      exec("INSERT INTO properties (block_id, key, value) VALUES ('" + b +
           "', 'review_note', 'kept note')");
    }
  }

  std::filesystem::path page_;
};

TEST_F(BlockStateTest, KeptForSurvivingAnchorsOnly) {
  // The snapshots take every column, row ids of the history included, so rows written again under
  // new ids would not pass.
  const auto meta_before = rows("SELECT * FROM block_meta WHERE block_id = 'b-keepkeep'");
  const auto history_before =
      rows("SELECT * FROM review_history WHERE block_id = 'b-keepkeep' ORDER BY id");
  write("pages/a.md", "Kept, edited ^b-keepkeep\n\nDropped, anchor gone\n\nNew\n");
  ASSERT_EQ(upsert(page_).kind, Kind::Updated);

  EXPECT_EQ(rows("SELECT * FROM block_meta WHERE block_id = 'b-keepkeep'"), meta_before);
  EXPECT_EQ(rows("SELECT * FROM review_history WHERE block_id = 'b-keepkeep' ORDER BY id"),
            history_before);
  EXPECT_EQ(value("SELECT value FROM properties WHERE block_id = 'b-keepkeep' AND "
                  "key = 'review_note'"),
            "kept note");
  // One block's share is left: one metadata row, two of the four history rows, one note. The
  // paragraph that lost its anchor keeps its words but not its state.
  EXPECT_EQ(value("SELECT COUNT(*) FROM block_meta"), "1");
  EXPECT_EQ(value("SELECT COUNT(*) FROM review_history"), "2");
  EXPECT_EQ(value("SELECT COUNT(*) FROM properties WHERE key = 'review_note'"), "1");
}

// When the text sets review_note too, the value in the database wins over the parsed one.
TEST_F(BlockStateTest, KeptNoteReplacesTheOneInTheText) {
  write("pages/a.md", "Kept ^b-keepkeep\n\nreview_note:: from text\n");
  ASSERT_EQ(upsert(page_).kind, Kind::Updated);
  EXPECT_EQ(value("SELECT value FROM properties WHERE block_id = 'b-keepkeep' AND "
                  "key = 'review_note'"),
            "kept note");
}

// An anchor given twice names its first block; the later one is indexed
// as an unanchored block with a fresh id, its text untouched.
TEST_F(BlockStateTest, AnAnchorTwiceInThePageNamesItsFirstBlock) {
  const auto meta_before = rows("SELECT * FROM block_meta WHERE block_id = 'b-keepkeep'");
  write("pages/a.md", "One ^b-keepkeep\n\n- Two ^b-keepkeep\n  - child [[x]] #t ^b-child001\n");
  const UpsertOutcome r = upsert(page_);
  ASSERT_EQ(r.kind, Kind::Updated);
  EXPECT_EQ(r.blocks, 3u);
  EXPECT_EQ(value("SELECT content FROM blocks WHERE id = 'b-keepkeep'"), "One");
  EXPECT_EQ(rows("SELECT * FROM block_meta WHERE block_id = 'b-keepkeep'"), meta_before);
  const std::string second = value("SELECT id FROM blocks WHERE content = 'Two'");
  EXPECT_NE(second, "b-keepkeep");
  // The child must hang on the fresh id. Looked up by the anchor in the text, its parent would be
  // the first block instead.
  EXPECT_EQ(value("SELECT parent_id FROM blocks WHERE content LIKE 'child%'"), second);
  EXPECT_EQ(value("SELECT tags FROM fts WHERE content LIKE 'child%'"), "t");
  // The flag describes the text, where each block has an anchor; the fresh id given to the second
  // block does not set it.
  EXPECT_EQ(value("SELECT has_unanchored_blocks FROM pages"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM fts"), "3");
}

// An id another page holds stays with its holder, wherever the newcomer
// sorts; the newcomer is indexed whole, its occurrence under a yielded id
// with no state. When the holder's block goes, the first page in walk order
// whose file carries the id takes it over, with its state.
TEST_F(BlockStateTest, AnIdTwoPagesGiveStaysWithItsHolder) {
  const auto meta = rows("SELECT * FROM block_meta WHERE block_id = 'b-keepkeep'");
  const auto history = rows("SELECT * FROM review_history WHERE block_id = 'b-keepkeep'");
  // Run after each newcomer and again after the takeover: the state must be the same at every
  // point, whichever page holds the block.
  const auto state = [&] {
    EXPECT_EQ(rows("SELECT * FROM block_meta WHERE block_id = 'b-keepkeep'"), meta);
    EXPECT_EQ(rows("SELECT * FROM review_history WHERE block_id = 'b-keepkeep'"), history);
    EXPECT_EQ(value("SELECT value FROM properties WHERE block_id = 'b-keepkeep'"), "kept note");
  };
  // One copy sorts after pages/a.md and one before it, so a rule that gave the id to the first
  // page by name would fail on pages/0.md.
  for (const char* copy : {"pages/b.md", "pages/0.md"}) {
    auto r = upsert_page(index(), write(copy, std::string(copy) + " copy #t ^b-keepkeep\n"));
    ASSERT_TRUE(r.ok()) << r.error().display();
    EXPECT_EQ(value("SELECT page_id FROM blocks WHERE id = 'b-keepkeep'"), "pages/a.md");
    EXPECT_EQ(value(std::string("SELECT COUNT(*) FROM blocks WHERE page_id = '") + copy + "'"),
              "1");
    state();
  }
  EXPECT_EQ(value("SELECT COUNT(*) FROM fts WHERE tags = 't'"), "2");
  EXPECT_EQ(value("SELECT has_unanchored_blocks FROM pages WHERE id = 'pages/0.md'"), "0");

  // This edit removes both anchors from the holder. Upserting it alone also hands b-keepkeep to
  // pages/0.md, which sorts before pages/b.md although it was indexed later.
  auto r = upsert_page(index(), write("pages/a.md", "Other text\n"));
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(value("SELECT page_id || ' ' || content FROM blocks WHERE id = 'b-keepkeep'"),
            "pages/0.md pages/0.md copy #t");
  state();
  // The other page gives b-dropdrop nowhere: its state went with it.
  EXPECT_EQ(value("SELECT COUNT(*) FROM block_meta"), "1");
  EXPECT_EQ(value("SELECT tags FROM fts WHERE block_id = 'b-keepkeep'"), "t");
}

TEST_F(BlockStateTest, DeletingThePageDropsItsState) {
  // The page file is still on disk: the rows go because the caller asks, without a check that the
  // file is gone.
  ASSERT_TRUE(delete_page_rows(index(), page_).ok());
  EXPECT_EQ(value("SELECT COUNT(*) FROM pages"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM block_meta"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM review_history"), "0");
  // Deleting again finds no rows and still succeeds, so a caller may repeat it.
  EXPECT_TRUE(delete_page_rows(index(), page_).ok());
}

}  // namespace
}  // namespace wiki
