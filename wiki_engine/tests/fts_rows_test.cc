// The fts rows written by page indexing, by a rebuild (which writes them in
// bulk) and after the repair of old-form triggers must be exactly the rows
// the block triggers define: one per block, with its page's title and its
// tag targets in reference order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "index/ingest.h"
#include "index/rescan.h"
#include "support/index_fixture.h"
#include "wiki_engine/index/engine.h"

namespace wiki {
namespace {

using testing::IndexFixture;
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

// The triggers as first written: fts keyed by the unindexed block_id.
constexpr char kOldTriggers[] = R"sql(
DROP TRIGGER blocks_ai; DROP TRIGGER blocks_ad; DROP TRIGGER blocks_au;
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
  // The rebuild leaves the triggers in place for later edits.
  EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' "
                  "AND tbl_name = 'blocks' AND sql LIKE '%rowid%'"),
            "3");
  write("concepts/B.md", "# B again ^b-bbbbbbb1\n\n#fresh words ^b-bbbbbbb3\n");
  ASSERT_TRUE(sync_index(index()).ok());
  expect_fts_matches_blocks();
}

TEST_F(FtsRowsTest, OpenRepairsOldTriggersAndRekeysRows) {
  write_wiki();
  ASSERT_TRUE(sync_index(index()).ok());
  // An index written by the old triggers: fts rowids unrelated to blocks.
  exec(kOldTriggers);
  exec(
      "CREATE TEMP TABLE saved AS SELECT block_id, page_id, content, page_title, tags FROM fts;"
      "DELETE FROM fts;"
      "INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags) "
      "SELECT 1000 + ROW_NUMBER() OVER (ORDER BY block_id DESC), * FROM temp.saved;"
      "DROP TABLE temp.saved;");
  ASSERT_NE(rows(kActualRows), rows(kExpectedRows));

  auto reopened = open_wiki_index_at(root());
  ASSERT_TRUE(reopened.ok()) << reopened.error().display();
  expect_fts_matches_blocks();
  EXPECT_EQ(value("SELECT value FROM meta WHERE key = 'schema_version'"), "4");
  EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' "
                  "AND tbl_name = 'blocks' AND sql LIKE '%old.rowid AND block_id = old.id%'"),
            "2");
  // The repaired triggers keep the rows in line with later edits.
  write("pages/a.md", "# Alpha title ^b-aaaaaaa1\n\nonly #one ^b-aaaaaaa2\n");
  auto r = upsert_page(**reopened, path("pages/a.md"));
  ASSERT_TRUE(r.ok()) << r.error().display();
  expect_fts_matches_blocks();
}

}  // namespace
}  // namespace wiki
