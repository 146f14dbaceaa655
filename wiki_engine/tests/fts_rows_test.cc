// The fts rows written by page indexing, by a rebuild (which writes them in
// bulk) and after the migration of an older index must be exactly the rows
// the block triggers define: one per block, with its page's title and its
// tag targets in reference order. The index reads its text from `blocks`,
// so it must also hold exactly the terms of those rows: fts5's own check
// against its source, and the matches of a separate index built from the
// expected rows, show it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "indexer/ingest.h"
#include "support/index_fixture.h"
#include "wiki_engine/edit/page_rename.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/records/edit_results.h"

namespace wiki {
namespace {

using testing::IndexFixture;
using testing::TestWiki;
namespace fs = std::filesystem;

constexpr char kActualRows[] =
    "SELECT rowid, block_id, page_id, content, page_title, tags FROM fts ORDER BY rowid";
constexpr char kExpectedRows[] = R"sql(
SELECT b.rowid, b.id, b.page_id, b.content, p.title,
       IFNULL((SELECT GROUP_CONCAT(target, ' ') FROM
                 (SELECT target FROM refs WHERE src_block = b.id AND kind = 'tag' ORDER BY id)),
              '')
FROM blocks AS b JOIN pages AS p ON p.id = b.page_id
ORDER BY b.rowid
)sql";

// Older forms of the index, each with its own copy of the text: the
// triggers as first written (keyed by the unindexed block_id) and the
// rowid-keyed ones that followed.
constexpr char kBlockIdKeyedTriggers[] = R"sql(
CREATE TRIGGER blocks_ai AFTER INSERT ON blocks BEGIN
    INSERT INTO fts (block_id, page_id, content, page_title, tags)
    VALUES (new.id, new.page_id, new.content,
        (SELECT title FROM pages WHERE id = new.page_id),
        (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = new.id AND kind = 'tag'));
END;
CREATE TRIGGER blocks_ad AFTER DELETE ON blocks BEGIN
    DELETE FROM fts WHERE block_id = old.id;
END;
CREATE TRIGGER blocks_au AFTER UPDATE ON blocks BEGIN
    UPDATE fts
    SET content = new.content,
        page_title = (SELECT title FROM pages WHERE id = new.page_id),
        tags = (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = new.id AND kind = 'tag')
    WHERE block_id = old.id;
END;
)sql";
constexpr char kRowidKeyedTriggers[] = R"sql(
CREATE TRIGGER blocks_ai AFTER INSERT ON blocks BEGIN
    INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags)
    VALUES (new.rowid, new.id, new.page_id, new.content,
        (SELECT title FROM pages WHERE id = new.page_id),
        (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = new.id AND kind = 'tag'));
END;
CREATE TRIGGER blocks_ad AFTER DELETE ON blocks BEGIN
    DELETE FROM fts WHERE rowid = old.rowid AND block_id = old.id;
END;
CREATE TRIGGER blocks_au AFTER UPDATE ON blocks BEGIN
    UPDATE fts
    SET content = new.content,
        page_title = (SELECT title FROM pages WHERE id = new.page_id),
        tags = (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = new.id AND kind = 'tag')
    WHERE rowid = old.rowid AND block_id = old.id;
END;
)sql";

// Turns the current index into an older one holding the same rows; the
// fts rowids are the given expression over the saved rows.
std::string older_index(const std::string& rowid, const char* triggers) {
  return "DROP TRIGGER blocks_ai; DROP TRIGGER blocks_ad; DROP TRIGGER blocks_au;"
         "DROP TRIGGER fts_labels_au;"
         "CREATE TEMP TABLE saved AS SELECT b.rowid AS block_rowid, f.block_id, f.page_id, "
         "f.content, f.page_title, f.tags FROM fts AS f JOIN blocks AS b ON b.id = f.block_id;"
         "DROP TABLE fts; DROP VIEW fts_source; DROP TABLE fts_labels;"
         "CREATE VIRTUAL TABLE fts USING fts5(block_id UNINDEXED, page_id UNINDEXED, content, "
         "page_title, tags, tokenize = 'porter unicode61');"
         "INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags) SELECT " +
         rowid +
         ", block_id, page_id, content, page_title, tags FROM temp.saved;"
         "DROP TABLE temp.saved;" +
         triggers + "UPDATE meta SET value = '4' WHERE key = 'schema_version';";
}

// Words of the wiki below, and of the page titles and tags.
constexpr const char* kQueries[] = {
    "alpha",      "zeta",  "tags:alpha", "page_title:alpha", "words",
    "item",       "child", "b",          "renamed",          "new",
    "day OR log", "x",     "second",     "content:plain",    "fresh",
    "only",       "one",   "moved",
};

class FtsRowsTest : public IndexFixture {
 protected:
  // Tags out of alphabetical order and repeated, links beside tags, blocks
  // without tags, and a page whose title is not its file name.
  void write_wiki() {
    write("pages/a.md",
          "# Alpha title ^b-aaaaaaa1\n\nfirst #zeta [[B]] #alpha #zeta ^b-aaaaaaa2\n\n"
          "- item #mid ^b-aaaaaaa3\n  - child ((b-bbbbbbb1)) ^b-aaaaaaa4\n");
    write("concepts/B.md", "# B ^b-bbbbbbb1\n\nplain words ^b-bbbbbbb2\n");
    write("daily/2024-01-01.md", "untitled #day #log\n\nsecond\n");
  }

  void upsert(const std::string& rel) {
    auto r = upsert_page(index(), path(rel));
    ASSERT_TRUE(r.ok()) << r.error().display();
  }

  void expect_fts_matches_blocks() {
    const auto expected = rows(kExpectedRows);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(rows(kActualRows), expected);
    expect_index_holds_its_rows();
  }

  // The index's terms are those of its rows: fts5 checks them against its
  // source, and a separate index of the expected rows matches the same.
  void expect_index_holds_its_rows() {
    exec("INSERT INTO fts (fts, rank) VALUES ('integrity-check', 1)");
    EXPECT_TRUE(rows("PRAGMA foreign_key_check").empty());
    // The expected index is a temporary table, which only the connection that
    // made it sees; the index's own log copier may hold the other one.
    auto conn = index().connection();
    ASSERT_TRUE(conn.ok()) << conn.error().display();
    auto made = conn->get().exec(
        "DROP TABLE IF EXISTS temp.expected_fts;"
        "CREATE VIRTUAL TABLE temp.expected_fts USING fts5(block_id UNINDEXED, page_id "
        "UNINDEXED, content, page_title, tags, tokenize = 'porter unicode61');" +
        std::string("INSERT INTO temp.expected_fts (rowid, block_id, page_id, content, "
                    "page_title, tags) ") +
        kExpectedRows);
    ASSERT_TRUE(made.ok()) << made.error().display();
    for (const char* query : kQueries) {
      const std::string q = std::string("'") + query + "' ORDER BY rowid";
      EXPECT_EQ(
          TestWiki::table_on(conn->get(), "SELECT rowid FROM fts WHERE fts MATCH " + q),
          TestWiki::table_on(conn->get(),
                             "SELECT rowid FROM temp.expected_fts WHERE expected_fts MATCH " + q))
          << query;
    }
    ASSERT_TRUE(conn->get().exec("DROP TABLE temp.expected_fts").ok());
  }
};

TEST_F(FtsRowsTest, PageByPageUpsertsGiveTheTriggerRows) {
  write_wiki();
  for (const char* rel : {"pages/a.md", "concepts/B.md", "daily/2024-01-01.md"}) upsert(rel);
  expect_fts_matches_blocks();
  // A rewritten page replaces its blocks; a removed one loses them.
  write("pages/a.md", "# Renamed ^b-aaaaaaa1\n\nnew #beta #alpha ^b-aaaaaaa5\n");
  upsert("pages/a.md");
  fs::remove(path("daily/2024-01-01.md"));
  upsert("daily/2024-01-01.md");
  expect_fts_matches_blocks();
  EXPECT_EQ(value("SELECT tags FROM fts WHERE block_id = 'b-aaaaaaa5'"), "beta alpha");
}

TEST_F(FtsRowsTest, RebuildAndSyncGiveTheTriggerRows) {
  write_wiki();
  ASSERT_TRUE(sync_index(index()).ok());
  ASSERT_TRUE(rebuild_index(index()).ok());
  expect_fts_matches_blocks();
  EXPECT_EQ(value("SELECT tags FROM fts WHERE block_id = 'b-aaaaaaa2'"), "zeta alpha zeta");
  // The rebuild leaves the triggers of both full-text indexes in place for
  // later edits.
  EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' "
                  "AND tbl_name = 'blocks' AND sql LIKE '%rowid%'"),
            "6");
  write("concepts/B.md", "# B again ^b-bbbbbbb1\n\n#fresh words ^b-bbbbbbb3\n");
  ASSERT_TRUE(sync_index(index()).ok());
  expect_fts_matches_blocks();
}

// Writes, title changes, moves, deletes and a rebuild in one sequence; the
// index must hold exactly its rows after every step, including the blocks
// that go with their page by the cascade.
TEST_F(FtsRowsTest, EveryWritePathKeepsTheIndexExact) {
  write_wiki();
  ASSERT_TRUE(sync_index(index()).ok());
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"rewrite with new tags",
       [&] {
         write("pages/a.md", "# Renamed ^b-aaaaaaa1\n\nnew #beta #alpha ^b-aaaaaaa5\n");
         upsert("pages/a.md");
       }},
      {"title and tags changed, then the blocks updated in place",
       [&] {
         exec("UPDATE pages SET title = 'Only the page' WHERE id = 'concepts/B.md'");
         exec(
             "INSERT INTO refs (src_block, target, kind, raw_text, src_offset) VALUES "
             "('b-bbbbbbb2', 'moved', 'tag', '#moved', 0)");
         exec("UPDATE blocks SET content = content || ' title x' WHERE page_id = 'concepts/B.md'");
       }},
      {"a page linking from blocks without anchors, with tags",
       [&] {
         write("daily/2024-01-02.md", "log #day [[B]] #mid\n\n- [[concepts/B]] #zeta\n");
         upsert("daily/2024-01-02.md");
       }},
      {"page renamed",
       [&] {
         auto r = rename_page(index(), "concepts/B.md", "concepts/Moved.md");
         ASSERT_TRUE(r.ok()) << r.error().display();
       }},
      {"page row deleted, blocks by the cascade",
       [&] { exec("DELETE FROM pages WHERE id = 'daily/2024-01-01.md'"); }},
      {"file removed",
       [&] {
         fs::remove(path("pages/a.md"));
         upsert("pages/a.md");
       }},
      {"files back and synced",
       [&] {
         write_wiki();
         ASSERT_TRUE(sync_index(index()).ok());
       }},
      {"page deleted", [&] { ASSERT_TRUE(delete_page(index(), "pages/a.md").ok()); }},
      {"rebuild", [&] { ASSERT_TRUE(rebuild_index(index()).ok()); }},
      {"rewrite after the rebuild",
       [&] {
         write("concepts/Moved.md", "# Moved again ^b-bbbbbbb1\n\nonly #one ^b-bbbbbbb2\n");
         ASSERT_TRUE(sync_index(index()).ok());
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    expect_fts_matches_blocks();
  }
}

// An index made before the text was read from `blocks` opens with the same
// rows, answers the same searches and keeps in line with later edits.
TEST_F(FtsRowsTest, OpenMigratesOlderIndexesWithTheSameAnswers) {
  struct Case {
    const char* what;
    const char* rowid;
    const char* triggers;
  };
  const Case cases[] = {
      {"keyed by block id", "1000 + ROW_NUMBER() OVER (ORDER BY block_id DESC)",
       kBlockIdKeyedTriggers},
      {"keyed by rowid", "block_rowid", kRowidKeyedTriggers},
  };
  constexpr char kAnswers[] =
      "SELECT block_id, printf('%.6f', bm25(fts)), highlight(fts, 2, '<', '>'), "
      "highlight(fts, 3, '<', '>'), highlight(fts, 4, '<', '>') FROM fts WHERE fts MATCH ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_wiki();
    ASSERT_TRUE(rebuild_index(index()).ok());
    // A title changed on its own stays out of the rows, as before.
    exec("UPDATE pages SET title = 'Later' WHERE id = 'concepts/B.md'");
    exec(older_index(c.rowid, c.triggers));
    auto answers = [&] {
      std::vector<std::vector<std::string>> all;
      for (const char* query : kQueries) {
        for (auto& row : rows(kAnswers + std::string("'") + query + "' ORDER BY block_id")) {
          all.push_back(std::move(row));
        }
      }
      return all;
    };
    const auto before = answers();
    const auto stored = rows(
        "SELECT block_id, page_id, content, page_title, tags FROM fts "
        "ORDER BY block_id");
    ASSERT_FALSE(before.empty());

    auto reopened = open_wiki_index_at(root());
    ASSERT_TRUE(reopened.ok()) << reopened.error().display();
    EXPECT_EQ(value("SELECT value FROM meta WHERE key = 'schema_version'"), "15");
    EXPECT_EQ(rows("SELECT block_id, page_id, content, page_title, tags FROM fts "
                   "ORDER BY block_id"),
              stored);
    EXPECT_EQ(answers(), before);
    EXPECT_EQ(value("SELECT page_title FROM fts WHERE block_id = 'b-bbbbbbb2'"), "B");
    exec("INSERT INTO fts (fts, rank) VALUES ('integrity-check', 1)");

    write("pages/a.md", "# Alpha title ^b-aaaaaaa1\n\nonly #one ^b-aaaaaaa2\n");
    auto r = upsert_page(**reopened, path("pages/a.md"));
    ASSERT_TRUE(r.ok()) << r.error().display();
    // The page whose title changed alone is written again.
    write("concepts/B.md", "# B ^b-bbbbbbb1\n\nplain words again ^b-bbbbbbb2\n");
    r = upsert_page(**reopened, path("concepts/B.md"));
    ASSERT_TRUE(r.ok()) << r.error().display();
    expect_fts_matches_blocks();
  }
}

// The update trigger of an index of version 8: it wrote a block's labels
// row again whenever the block's text changed.
constexpr char kVersion8BlocksUpdate[] = R"sql(
DROP TRIGGER blocks_au;
CREATE TRIGGER blocks_au AFTER UPDATE OF id, page_id, content ON blocks BEGIN
    INSERT INTO fts (fts, rowid, block_id, page_id, content, page_title, tags)
    SELECT 'delete', old.rowid, old.id, old.page_id, old.content, page_title, tags
    FROM fts_labels WHERE block_rowid = old.rowid;
    DELETE FROM fts_labels WHERE block_rowid = old.rowid;
    INSERT INTO fts_labels (block_rowid, page_title, tags)
    VALUES (
        new.rowid,
        (SELECT title FROM pages WHERE id = new.page_id),
        (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = new.id AND kind = 'tag')
    );
    INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags)
    SELECT new.rowid, new.id, new.page_id, new.content, page_title, tags
    FROM fts_labels WHERE block_rowid = new.rowid;
END;
UPDATE meta SET value = '8' WHERE key = 'schema_version';
)sql";

// An index of version 8 takes the update trigger that leaves unchanged
// labels alone and its index merged into one segment, with the same
// answers before and after edits of block texts, tags and titles.
TEST_F(FtsRowsTest, OpenOfVersionEightKeepsTheAnswers) {
  write_wiki();
  ASSERT_TRUE(rebuild_index(index()).ok());
  exec(kVersion8BlocksUpdate);
  const auto before = rows(kActualRows);
  auto reopened = open_wiki_index_at(root());
  ASSERT_TRUE(reopened.ok()) << reopened.error().display();
  EXPECT_EQ(value("SELECT value FROM meta WHERE key = 'schema_version'"), "15");
  EXPECT_NE(value("SELECT sql FROM sqlite_schema WHERE name = 'blocks_au'").find("OR IGNORE"),
            std::string::npos);
  EXPECT_EQ(rows(kActualRows), before);
  expect_index_holds_its_rows();
  const char* const edits[][2] = {
      {"pages/a.md", "# Alpha title ^b-aaaaaaa1\n\nfirst words #zeta ^b-aaaaaaa2\n"},
      {"pages/a.md", "# Alpha title ^b-aaaaaaa1\n\nfirst words #mid #zeta ^b-aaaaaaa2\n"},
      {"pages/a.md", "# Renamed ^b-aaaaaaa1\n\nfirst words #mid #zeta ^b-aaaaaaa2\n"},
      {"concepts/B.md", "# B ^b-bbbbbbb1\n\nplain words again ^b-bbbbbbb2\n"},
  };
  for (const auto& [page, text] : edits) {
    SCOPED_TRACE(text);
    write(page, text);
    auto r = upsert_page(**reopened, path(page));
    ASSERT_TRUE(r.ok()) << r.error().display();
    expect_fts_matches_blocks();
  }
}

// An index of version 9 rewrote a block's full-text row for a new id
// alone. It takes the trigger that leaves the index alone then, and saves
// of blocks without an anchor, whose rows the new ids take over, keep the
// index in line with the blocks.
TEST_F(FtsRowsTest, OpenOfVersionNineLeavesTheIndexAloneForNewIds) {
  write_wiki();
  ASSERT_TRUE(rebuild_index(index()).ok());
  constexpr char kTrigger[] = "SELECT sql FROM sqlite_schema WHERE name = 'blocks_au'";
  const std::string current = "AFTER UPDATE OF page_id, content";
  std::string trigger = value(kTrigger);
  ASSERT_NE(trigger.find(current), std::string::npos);
  trigger.replace(trigger.find(current), current.size(), "AFTER UPDATE OF id, page_id, content");
  exec("DROP TRIGGER blocks_au;" + trigger +
       ";UPDATE meta SET value = '9' WHERE key = 'schema_version';");
  auto reopened = open_wiki_index_at(root());
  ASSERT_TRUE(reopened.ok()) << reopened.error().display();
  EXPECT_EQ(value("SELECT value FROM meta WHERE key = 'schema_version'"), "15");
  EXPECT_NE(value(kTrigger).find(current), std::string::npos);
  for (const char* text :
       {"untitled #day #log\n\nsecond\n\nthird #day\n", "\nuntitled #log\n\nsecond\n\nthird #day\n",
        "untitled #log\n\nsecond, edited #day\n"}) {
    SCOPED_TRACE(text);
    write("daily/2024-01-01.md", text);
    auto r = upsert_page(**reopened, path("daily/2024-01-01.md"));
    ASSERT_TRUE(r.ok()) << r.error().display();
    expect_fts_matches_blocks();
  }
}

}  // namespace
}  // namespace wiki
