// A rebuild (and the first sync of an empty index) loads every page with the
// indexes, fts rows and foreign key checks set aside. What it leaves must be
// exactly what writing the pages one batch at a time leaves, and every
// connection must go back to checking foreign keys.
#include "indexer/bulk_load.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "indexer/ingest.h"
#include "indexer/wiki_walk.h"
#include "sqlite/scoped_pragma.h"
#include "support/index_fixture.h"
#include "synthetic_wiki.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/rescan.h"

namespace wiki {
namespace {

using testing::IndexFixture;
using testing::TestWiki;
namespace fs = std::filesystem;

// Every derived row, without the times of writing.
constexpr const char* kDumps[] = {
    "SELECT id, title, kind, frontmatter, size_bytes, content_hash, has_unanchored_blocks, "
    "parse_error FROM pages ORDER BY id",
    "SELECT id, page_id, parent_id, position, depth, kind, heading_level, code_lang, media_path, "
    "content, src_line FROM blocks ORDER BY id",
    "SELECT src_block, target, kind, raw_text, src_offset, resolved FROM refs "
    "ORDER BY src_block, src_offset, kind, raw_text",
    "SELECT block_id, key, value FROM properties ORDER BY block_id, key",
    "SELECT block_id, page_id, content, page_title, tags FROM fts ORDER BY block_id",
    "SELECT block_id FROM fts WHERE fts MATCH 'topic OR tags:t1' ORDER BY block_id",
    "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%' "
    "AND name NOT LIKE 'fts_%' ORDER BY name",
    "SELECT tbl, idx, stat FROM sqlite_stat1 ORDER BY tbl, idx",
};

// kDumps with each block named by its place instead of its id: a block
// without an anchor in the text gets a fresh id in every index.
#define WIKI_BLOCK_KEYS \
  "WITH k AS (SELECT id, page_id || ':' || src_line || ':' || kind AS k FROM blocks) "
constexpr const char* kPlacedDumps[] = {
    kDumps[0],
    WIKI_BLOCK_KEYS
    "SELECT k.k, page_id, (SELECT k FROM k WHERE k.id = parent_id), position, depth, kind, "
    "heading_level, code_lang, media_path, content, src_line FROM blocks JOIN k USING (id) "
    "ORDER BY 1",
    WIKI_BLOCK_KEYS
    "SELECT k.k, target, kind, raw_text, src_offset, resolved FROM refs "
    "JOIN k ON k.id = src_block ORDER BY 1, src_offset, kind, raw_text",
    WIKI_BLOCK_KEYS
    "SELECT k.k, key, value FROM properties JOIN k ON k.id = block_id ORDER BY 1, key",
    WIKI_BLOCK_KEYS
    "SELECT k.k, page_id, content, page_title, tags FROM fts JOIN k ON k.id = block_id "
    "ORDER BY 1",
    WIKI_BLOCK_KEYS
    "SELECT k.k FROM fts JOIN k ON k.id = block_id WHERE fts MATCH 'topic OR tags:query' "
    "ORDER BY 1",
    kDumps[6],
    kDumps[7],
};
#undef WIKI_BLOCK_KEYS

void write_file(const fs::path& root, const std::string& rel, const std::string& text) {
  const fs::path p = root / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Block ids are given in the text, so both indexes hold the same ids.
std::string anchored_page(int i) {
  auto id = [](int page, char block) { return fmt::format("b-{:05d}{}aa", page, block); };
  return fmt::format(
      "# Page {0} ^{1}\n\n"
      "Text [[Page {2}]] and ((b-{3:05d}baa)) #t{4} ^{5}\n\n"
      "key:: value {0}\n\n"
      "- item [[pages/missing]] ^{6}\n"
      "  - child ![[Page {7}]] #t1 #t{4} ^{8}\n\n"
      "> [[Page {9}#^b-00001baa]] ![[concepts/Page 1]] ^{10}\n",
      i, id(i, 'h'), i + 1, i + 2, i % 3, id(i, 'b'), id(i, 'c'), i + 3, id(i, 'd'), i / 2,
      id(i, 'q'));
}

// Generated pages in every folder, pages whose block ids collide with
// another page's or within themselves (both indexed, the later occurrence
// under its derived id), a seed page,
// and names that find a page by title or file name or miss it.
void write_wiki(const fs::path& root) {
  constexpr const char* kFolders[] = {"pages", "concepts", "sources", "daily", "raw"};
  for (int i = 0; i < 40; ++i) {
    write_file(root, fmt::format("{}/Page {}.md", kFolders[i % 5], i), anchored_page(i));
  }
  write_file(root, "pages/seed.md", "# Seed ^b-seed0001\n\n#t1 [[Page 1]] ^b-seed0002\n");
  write_file(root, "pages/zz-dup.md", "# Dup ^b-seed0001\n");
  write_file(root, "pages/zz-self.md", "one ^b-self0001\n\ntwo ^b-self0001\n");
  // A name finds a page by its title or by its file name right inside a
  // folder, not by the file name of a page further down.
  write_file(root, "pages/sub/Deep.md", "# Deep Title ^b-deep0000\n\nbody ^b-deep0001\n");
  write_file(root, "concepts/file-name.md",
             "# Other Title ^b-name0000\n\n[[file-name]] [[Deep]] [[sub/Deep]] [[pages/sub/Deep]] "
             "[[Deep Title]] [[Other Title]] [[nope]] ^b-name0001\n");
}

class BulkLoadTest : public IndexFixture {
 protected:
  // The connection's value of the pragma; -1 when it cannot be read.
  static int64_t pragma(Connection& conn, const std::string& name) {
    return read_pragma(conn, name).value_or(-1);
  }
  static int64_t foreign_keys(Connection& conn) { return pragma(conn, "foreign_keys"); }

  void expect_load_equals_batched_writes(TestWiki& batched, const fs::path& seed, uint64_t errors,
                                         std::span<const char* const> dumps);
};

// Loads `root()` in bulk and `batched` by a sync over one page already
// indexed, which writes the others in batches, and compares every table.
void BulkLoadTest::expect_load_equals_batched_writes(TestWiki& batched, const fs::path& seed,
                                                     uint64_t errors,
                                                     std::span<const char* const> dumps) {
  auto loaded = rebuild_index(index());
  ASSERT_TRUE(loaded.ok()) << loaded.error().display();
  ASSERT_TRUE(upsert_page(batched.index(), batched.root() / seed).ok());
  auto synced = sync_index(batched.index());
  ASSERT_TRUE(synced.ok()) << synced.error().display();

  const auto seed_blocks =
      batched.table("SELECT COUNT(*) FROM blocks WHERE page_id = '" + seed.string() + "'");
  EXPECT_EQ(loaded->errors, errors);
  EXPECT_EQ(loaded->errors, synced->errors);
  EXPECT_EQ(loaded->blocks, synced->blocks + std::stoull(seed_blocks[0][0]));
  for (const char* sql : dumps) {
    const auto rows = this->rows(sql);
    EXPECT_FALSE(rows.empty()) << sql;
    EXPECT_EQ(rows, batched.table(sql)) << sql;
  }
  EXPECT_TRUE(rows("PRAGMA foreign_key_check").empty());
  exec("INSERT INTO fts (fts) VALUES ('integrity-check')");
}

TEST_F(BulkLoadTest, LoadLeavesTheRowsOfBatchedWrites) {
  write_wiki(root());
  TestWiki batched;
  write_wiki(batched.root());
  expect_load_equals_batched_writes(batched, "pages/seed.md", 0, kDumps);
}

// Thousands of pages: more than one batch of the sync, and more than the
// load ever holds in memory at once.
TEST_F(BulkLoadTest, LoadOfAGeneratedWikiLeavesTheRowsOfBatchedWrites) {
  constexpr int kPages = 3000;
  bench::write_synthetic_wiki(root().string(), kPages);
  TestWiki batched;
  bench::write_synthetic_wiki(batched.root().string(), kPages);
  expect_load_equals_batched_writes(batched, bench::synthetic_page_id(0), 0, kPlacedDumps);
  // Settled at the end of the load: links to pages after their own.
  EXPECT_NE(value("SELECT COUNT(*) FROM refs WHERE resolved = 1 AND kind = 'page_link'"), "0");
}

// What a reader of the full-text table gets: matches, bm25 ranking,
// snippets and highlights, for each query of the table below.
std::string search_sql(const std::string& query) {
  return "SELECT block_id, page_id, printf('%.6f', bm25(fts)), "
         "snippet(fts, 2, '[', ']', '...', 6), highlight(fts, 3, '<', '>'), "
         "highlight(fts, 4, '<', '>') FROM fts WHERE fts MATCH '" +
         query + "' ORDER BY bm25(fts), block_id";
}

constexpr const char* kQueries[] = {
    "text",                   // a word of the content
    "items",                  // stemmed: "item"
    "page",                   // content and titles
    "page_title:\"page 7\"",  // a phrase in one column
    "tags:t1",                // tags alone
    "tags:t1 AND tags:t2",    // two tags of one block
    "t0 OR seed",             // tag text and a title word
    "NEAR(item missing, 2)",  // words close to each other
    "chil*",                  // a prefix
    "text NOT page_title:7"   // a column excluded
};

// Page by page, each file indexed on its own with its references resolved
// for that page alone, gives the same index as one bulk load of the files.
TEST_F(BulkLoadTest, LoadEqualsAnIndexWrittenPageByPage) {
  write_wiki(root());
  TestWiki by_page;
  write_wiki(by_page.root());

  auto loaded = rebuild_index(index());
  ASSERT_TRUE(loaded.ok()) << loaded.error().display();
  size_t failed = 0;
  // The walk's order, as the load takes the files in.
  for (const WalkedFile& file : walk_wiki(by_page.root()).files) {
    if (!upsert_page(by_page.index(), file.path).ok()) failed += 1;
  }
  EXPECT_EQ(failed, loaded->errors);

  for (const char* sql : kDumps) {
    const auto rows = this->rows(sql);
    EXPECT_FALSE(rows.empty()) << sql;
    EXPECT_EQ(rows, by_page.table(sql)) << sql;
  }
  // Dead and live links both occur, so the flags are really compared.
  EXPECT_NE(value("SELECT COUNT(*) FROM refs WHERE resolved = 0"), "0");
  EXPECT_NE(value("SELECT COUNT(*) FROM refs WHERE resolved = 1 AND kind = 'page_link'"), "0");
  for (const char* query : kQueries) {
    const auto found = by_page.table(search_sql(query));
    EXPECT_FALSE(found.empty()) << query;
    EXPECT_EQ(rows(search_sql(query)), found) << query;
  }
  EXPECT_TRUE(rows("PRAGMA foreign_key_check").empty());
  exec("INSERT INTO fts (fts) VALUES ('integrity-check')");
}

TEST_F(BulkLoadTest, ConnectionsCheckForeignKeysAgainAfterALoad) {
  write_wiki(root());
  ASSERT_TRUE(sync_index(index()).ok());  // an empty index: loaded in bulk
  ASSERT_TRUE(rebuild_index(index()).ok());
  {
    // Both connections of the pool at once: each must check again.
    auto first = index().connection();
    auto second = index().connection();
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(foreign_keys(first->get()), 1);
    EXPECT_EQ(foreign_keys(second->get()), 1);
  }
  // So a removed page takes its blocks, references and fts rows with it.
  ASSERT_NE(value("SELECT COUNT(*) FROM refs WHERE src_block LIKE 'b-00007%'"), "0");
  fs::remove(path("daily/Page 3.md"));  // the page of ids b-00003...
  fs::remove(path("concepts/Page 6.md"));
  ASSERT_TRUE(sync_index(index()).ok());
  for (const char* sql : {"SELECT COUNT(*) FROM blocks WHERE page_id = 'concepts/Page 6.md'",
                          "SELECT COUNT(*) FROM refs WHERE src_block LIKE 'b-00006%'",
                          "SELECT COUNT(*) FROM fts WHERE page_id = 'concepts/Page 6.md'",
                          // Links to the removed pages went dead.
                          "SELECT SUM(resolved) FROM refs WHERE target IN ('Page 3', 'Page 6')"}) {
    EXPECT_EQ(value(sql), "0") << sql;
  }
}

TEST_F(BulkLoadTest, ALoadGivesItsConnectionTheSettingsBackItChanged) {
  write_wiki(root());
  const char* kSettings[] = {"cache_size", "secure_delete", "temp_store"};
  std::vector<int64_t> before;
  {
    auto conn = index().connection();
    ASSERT_TRUE(conn.ok());
    for (const char* name : kSettings) before.push_back(pragma(conn->get(), name));
  }
  ASSERT_TRUE(sync_index(index()).ok());  // an empty index: loaded in bulk
  ASSERT_TRUE(rebuild_index(index()).ok());
  // Every connection of the pool, the loading one among them.
  std::vector<PooledConnection> all;
  for (size_t i = 0; i < index().pool().open_count(); ++i) {
    auto conn = index().connection();
    ASSERT_TRUE(conn.ok());
    all.push_back(std::move(conn).value());
  }
  for (PooledConnection& conn : all) {
    for (size_t i = 0; i < std::size(kSettings); ++i) {
      EXPECT_EQ(pragma(conn.get(), kSettings[i]), before[i]) << kSettings[i];
    }
  }
}

TEST_F(BulkLoadTest, RefusedWhereItCannotBeSafe) {
  auto conn = index().connection();
  ASSERT_TRUE(conn.ok());
  Connection& c = conn->get();

  EXPECT_FALSE(begin_bulk_load(c).ok()) << "outside a transaction";
  ASSERT_TRUE(c.exec("BEGIN").ok());
  EXPECT_FALSE(begin_bulk_load(c).ok()) << "with foreign keys on";
  {
    ForeignKeysOff off(c);
    EXPECT_FALSE(off.status().ok()) << "the switch is ignored inside a transaction";
  }
  EXPECT_EQ(foreign_keys(c), 1);
  ASSERT_TRUE(c.exec("ROLLBACK").ok());
  {
    ForeignKeysOff off(c);
    ASSERT_TRUE(off.status().ok());
    EXPECT_EQ(foreign_keys(c), 0);
  }
  EXPECT_EQ(foreign_keys(c), 1);
}

}  // namespace
}  // namespace wiki
