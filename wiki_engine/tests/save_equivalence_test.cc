// A save re-indexes one page by writing only the rows that changed. After
// any run of saves the index must be the one that deleting each saved page
// and inserting its rows anew makes: every table, every full-text match,
// the kept block state, the times of writing and the order of references.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "indexer/anchor_claims.h"
#include "indexer/ingest.h"
#include "indexer/page_file.h"
#include "indexer/page_rows.h"
#include "sqlite/collect_rows.h"
#include "sqlite/scoped_pragma.h"
#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "support/index_fixture.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/indexer/resolve.h"
#include "wiki_engine/sqlite/transaction.h"

namespace wiki {
namespace {

using testing::IndexFixture;
using testing::TestWiki;

// Every derived row and the block state, rowids aside. A block's
// properties and a page's references are listed in row order: the order
// they are read in.
constexpr const char* kDumps[] = {
    "SELECT id, title, kind, frontmatter, size_bytes, content_hash, has_unanchored_blocks, "
    "parse_error, indexed_at FROM pages ORDER BY id",
    "SELECT id, page_id, parent_id, position, depth, kind, heading_level, code_lang, media_path, "
    "content, src_line, created_at, updated_at FROM blocks ORDER BY id",
    "SELECT b.page_id, GROUP_CONCAT(r.src_block || ' ' || r.target || ' ' || r.kind || ' ' || "
    "r.raw_text || ' ' || r.src_offset || ' ' || r.resolved, '|') "
    "FROM (SELECT * FROM refs ORDER BY id) r JOIN blocks b ON b.id = r.src_block "
    "GROUP BY b.page_id ORDER BY b.page_id",
    "SELECT block_id, GROUP_CONCAT(key || '=' || value, '|') FROM "
    "(SELECT * FROM properties ORDER BY rowid) GROUP BY block_id ORDER BY block_id",
    "SELECT * FROM block_meta ORDER BY block_id",
    "SELECT * FROM review_history ORDER BY id",
    "SELECT block_id, page_id, content, page_title, tags FROM fts ORDER BY block_id",
    "SELECT b.id, l.page_title, l.tags FROM fts_labels l JOIN blocks b ON b.rowid = l.block_rowid "
    "ORDER BY b.id",
    "SELECT (SELECT COUNT(*) FROM fts_labels), (SELECT COUNT(*) FROM blocks)",
    "SELECT p.id, f.text FROM fts_pages f JOIN pages p ON p.rowid = f.rowid ORDER BY p.id",
    "SELECT p.id FROM fts_pages f JOIN pages p ON p.rowid = f.rowid "
    "WHERE fts_pages MATCH 'age 1' ORDER BY p.id",
};

// Matches with their ranks: the index itself, not the rows it reads.
constexpr const char* kQueries[] = {
    "alpha", "gamma OR delta", "tags:t1", "page_title:\"page 3\"", "beta NOT tags:t2", "epsi*"};

std::string search_sql(const std::string& query) {
  return "SELECT block_id, printf('%.6f', bm25(fts)) FROM fts WHERE fts MATCH '" + query +
         "' ORDER BY bm25(fts), block_id";
}

// The wiki as lists of blocks, each the Markdown of one block without the
// blank line that parts it from the next.
struct Wiki {
  std::map<std::string, std::vector<std::string>> pages;

  std::string text(const std::string& page) const {
    std::string out;
    for (const std::string& block : pages.at(page)) out += block + "\n\n";
    return out;
  }
};

// Random saves of a small wiki: block texts, links, tags and properties
// changed, blocks inserted, deleted, moved inside a page and to another
// page, anchors added and removed, anchors given twice (in one page or in
// two), titles changed.
class Saves {
 public:
  explicit Saves(uint32_t seed) : rng_(seed) {}

  Wiki initial() {
    Wiki wiki;
    for (int p = 0; p < 6; ++p) {
      std::vector<std::string>& blocks = wiki.pages[page_id(p)];
      blocks.push_back(fmt::format("# Page {} {}", p, anchor()));
      for (int b = 0; b < 5; ++b) blocks.push_back(block(wiki));
    }
    return wiki;
  }

  // Changes the wiki and returns the pages to save, in order.
  std::vector<std::string> step(Wiki& wiki) {
    const std::string page = page_id(pick(6));
    std::vector<std::string>& blocks = wiki.pages[page];
    const size_t at = 1 + pick(std::max<size_t>(blocks.size(), 2) - 1);
    switch (pick(11)) {
      case 0:
        if (at < blocks.size()) blocks[at] = with_anchor_of(block(wiki, false), blocks[at]);
        break;
      case 1:
        blocks.insert(blocks.begin() + std::min(at, blocks.size()), block(wiki));
        break;
      case 2:
        if (at < blocks.size()) blocks.erase(blocks.begin() + at);
        break;
      case 3:
        if (at + 1 < blocks.size()) std::swap(blocks[at], blocks[at + 1]);
        break;
      case 4: {
        // The block goes to another page with its anchor, and with it the
        // id, once this page has given it up.
        const std::string to = page_id(pick(6));
        if (to == page || at >= blocks.size()) break;
        wiki.pages[to].push_back(blocks[at]);
        blocks.erase(blocks.begin() + at);
        return {page, to};
      }
      case 5:
        blocks[0] = fmt::format("# Page {} {}", pick(9), anchor_of(blocks[0]));
        break;
      case 6:
        if (at < blocks.size()) blocks[at] = without_anchor(blocks[at]);
        break;
      case 7:
        if (at < blocks.size() && anchor_of(blocks[at]).empty() &&
            blocks[at].find("::") == std::string::npos) {
          blocks[at] += " " + anchor();
        }
        break;
      case 8:
        // The same anchor twice in one page: the copy yields it.
        if (at < blocks.size()) blocks.push_back(blocks[at]);
        break;
      case 9: {
        // The same anchor in two pages: the page that holds it keeps it.
        const std::string to = page_id(pick(6));
        if (to == page || at >= blocks.size()) break;
        wiki.pages[to].push_back(blocks[at]);
        return {to};
      }
      default:
        blocks.push_back(block(wiki));
        break;
    }
    return {page};
  }

  size_t pick(size_t n) { return rng_() % n; }

  // An anchored block id of the wiki, or "" when there is none.
  std::string some_anchor(const Wiki& wiki) {
    std::vector<std::string> ids;
    for (const auto& [page, blocks] : wiki.pages) {
      for (const std::string& b : blocks) {
        if (std::string id = anchor_of(b); !id.empty()) ids.push_back(id.substr(1));
      }
    }
    return ids.empty() ? std::string() : ids[pick(ids.size())];
  }

 private:
  static std::string page_id(size_t p) {
    return p == 5 ? "concepts/c5.md" : fmt::format("pages/p{}.md", p);
  }

  std::string anchor() { return fmt::format("^b-s{:07d}", next_anchor_++); }

  static std::string anchor_of(const std::string& block) {
    const size_t at = block.rfind(" ^b-");
    return at == std::string::npos || block.find('\n', at) != std::string::npos
               ? std::string()
               : block.substr(at + 1);
  }

  static std::string without_anchor(const std::string& block) {
    const std::string a = anchor_of(block);
    return a.empty() ? block : block.substr(0, block.size() - a.size() - 1);
  }

  std::string with_anchor_of(const std::string& fresh, const std::string& old) {
    const std::string a = anchor_of(old);
    return a.empty() ? without_anchor(fresh) : without_anchor(fresh) + " " + a;
  }

  std::string words(int n) {
    static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string(i ? " " : "") + kWords[pick(6)];
    return out;
  }

  std::string link(const Wiki& wiki) {
    switch (pick(6)) {
      case 0:
        return fmt::format("[[Page {}]]", pick(9));
      case 1:
        return fmt::format("[[p{}]]", pick(7));
      case 2:
        return fmt::format("#t{}", pick(3));
      case 3: {
        const std::string id = some_anchor(wiki);
        return id.empty() ? "#t0" : "((" + id + "))";
      }
      case 4:
        return fmt::format("![[concepts/c{}]]", pick(7));
      default: {
        const std::string id = some_anchor(wiki);
        return fmt::format("[[Page {}#^{}]]", pick(6), id.empty() ? "b-none0000" : id);
      }
    }
  }

  // Property lines end the block before them, so they are never anchored
  // and never replace an anchored block.
  std::string block(const Wiki& wiki, bool properties = true) {
    const std::string tail = pick(3) == 0 ? "" : " " + anchor();
    switch (pick(properties ? 4 : 3) + (properties ? 0 : 1)) {
      case 0:
        return fmt::format("status:: {}\nowner:: {}", words(1), words(1));
      case 1:
        return fmt::format("- {} {}{}\n  - {} {}", words(2), link(wiki), tail, words(2),
                           link(wiki)) +
               (pick(2) ? " " + anchor() : "");
      default:
        return fmt::format("{} {} {} {}{}", words(3), link(wiki), words(2), link(wiki), tail);
    }
  }

  std::mt19937 rng_;
  int next_anchor_ = 0;
};

constexpr char kSetEveryTagOfPage[] =
    "UPDATE fts_labels SET tags = (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs "
    "WHERE src_block = b.id AND kind = 'tag') FROM blocks b "
    "WHERE b.page_id = ?1 AND fts_labels.block_rowid = b.rowid";

// A save as deleting the page and inserting its rows anew: the old rows
// and the block state written back for every id the new rows have.
WikiResult<void> delete_and_insert(Connection& conn, PageRows& rows) {
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn));
  {
    StatementCache statements(conn);
    WIKI_ASSIGN_OR_RETURN(KeptBlockState kept, load_page_block_meta(statements, rows.id));
    WIKI_ASSIGN_OR_RETURN(Statement * old_blocks, statements.get(blocks_table::kSelectByPage));
    WIKI_TRY(old_blocks->bind(1, rows.id));
    WIKI_ASSIGN_OR_RETURN(std::vector<Block> old, collect_rows(*old_blocks, block_from_row));
    inherit_block_ids(rows, old);
    WIKI_TRY(settle_held_block_ids(statements, rows));
    for (const char* sql : {blocks_table::kDeleteByPage, pages_table::kDeleteById}) {
      WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(sql));
      WIKI_TRY(stmt->bind(1, rows.id));
      WIKI_TRY(stmt->run());
    }
    WIKI_TRY(insert_page_rows(statements, rows));
    std::vector<std::string> lost;
    for (const Block& block : old) lost.push_back(block.id);
    // The state of every id that exists now is written back below.
    WIKI_TRY(adopt_lost_ids(statements, lost,
                            [](const std::vector<std::string>&) { return WikiResult<void>(); }));
    WIKI_TRY(restore_block_meta(statements, kept));
    // Every label of the page from its references, not only the new ones.
    WIKI_ASSIGN_OR_RETURN(Statement * retag, statements.get(kSetEveryTagOfPage));
    WIKI_TRY(retag->bind(1, rows.id));
    WIKI_TRY(retag->run());
  }
  WIKI_TRY(resolve_refs(conn));
  return tx.commit();
}

WikiResult<void> save_rows(Connection& conn, PageRows& rows) {
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn));
  WIKI_TRY(write_page_rows(conn, rows));
  return tx.commit();
}

// As a rename writes its pages: with the foreign key checks off, so that
// nothing but the save's own deletes removes what hangs off a block.
WikiResult<void> save_rows_unchecked(Connection& conn, PageRows& rows) {
  ScopedPragma unchecked(conn, "foreign_keys", 0);
  if (read_pragma(conn, "foreign_keys") != 0) return failure(WikiError::sql("checks still on"));
  return save_rows(conn, rows);
}

class SaveEquivalenceTest : public ::testing::Test {
 protected:
  // Both indexes take the same rows, so the blocks without an anchor
  // have the same fresh ids in both.
  void save(const Wiki& wiki, const std::string& page, int64_t now) {
    const std::filesystem::path path = saved_.root() / page;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << wiki.text(page);
    auto file = read_page_file(path);
    ASSERT_TRUE(file.ok() && file->has_value());
    PageRows rows = build_page_rows(path, page, **file, now);
    PageRows copy = rows;
    for (auto [wiki_index, write] :
         {std::pair{&saved_, checks_off_ ? &save_rows_unchecked : &save_rows},
          std::pair{&reference_, &delete_and_insert}}) {
      auto conn = wiki_index->index().connection();
      ASSERT_TRUE(conn.ok());
      auto written = write(conn->get(), wiki_index == &saved_ ? rows : copy);
      ASSERT_TRUE(written.ok()) << written.error().display();
    }
    EXPECT_EQ(saved_.rows(fmt::format("SELECT DISTINCT created_at, updated_at FROM blocks "
                                      "WHERE page_id = '{}'",
                                      page)),
              (std::vector<std::string>{fmt::format("{}|{}", now, now)}))
        << page;
  }

  // Block state that lives only in the index, on the same block of both.
  void review(const std::string& id, int n) {
    if (id.empty()) return;
    for (const TestWiki* w : {&saved_, &reference_}) {
      w->exec(fmt::format(
          "INSERT OR REPLACE INTO block_meta (block_id, source, verification, created_at) "
          "VALUES ('{0}', 'user_created', 'verified', {1});"
          "INSERT INTO review_history (block_id, to_verification, reviewed_at, created_at) "
          "VALUES ('{0}', 'verified', {1}, {1});"
          "INSERT INTO properties (block_id, key, value) VALUES ('{0}', 'review_note', 'n{1}') "
          "ON CONFLICT(block_id, key) DO UPDATE SET value = excluded.value",
          id, n));
    }
  }

  // A block of the index that has no anchor, or "".
  std::string some_unanchored(size_t pick) const {
    const auto ids = saved_.rows("SELECT id FROM blocks ORDER BY id");
    std::vector<std::string> loose;
    for (const std::string& id : ids) {
      if (!anchored_.count(id)) loose.push_back(id);
    }
    return loose.empty() ? std::string() : loose[pick % loose.size()];
  }

  // Each dump and each full-text query with the rows it gives.
  std::map<std::string, std::vector<std::string>> dump(const TestWiki& w) const {
    std::map<std::string, std::vector<std::string>> out;
    for (const char* sql : kDumps) out[sql] = w.rows(sql);
    for (const char* query : kQueries) out[query] = w.rows(search_sql(query));
    return out;
  }

  TestWiki saved_;
  TestWiki reference_;
  std::set<std::string> anchored_;
  bool checks_off_ = false;  // the saved side writes with the foreign key checks off
};

TEST_F(SaveEquivalenceTest, AnyRunOfSavesLeavesTheIndexADeleteAndInsertMakes) {
  for (const bool checks_off : {false, true}) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(fmt::format("seed {}, foreign key checks {}", seed, checks_off ? "off" : "on"));
      checks_off_ = checks_off;
      for (const TestWiki* w : {&saved_, &reference_}) w->exec("DELETE FROM pages");
      Saves saves(seed);
      Wiki wiki = saves.initial();
      int64_t now = 1000;
      for (const auto& [page, blocks] : wiki.pages) save(wiki, page, ++now);
      for (int i = 0; i < 160; ++i) {
        for (const std::string& page : saves.step(wiki)) save(wiki, page, ++now);
        anchored_.clear();
        for (const auto& [page, blocks] : wiki.pages) {
          for (const std::string& b : blocks) {
            if (const size_t at = b.rfind(" ^b-"); at != std::string::npos) {
              anchored_.insert(b.substr(at + 2, 10));
            }
          }
        }
        switch (saves.pick(6)) {
          case 0:
            review(saves.some_anchor(wiki), i);
            break;
          case 1:
            // Gone with the next save of its page, whatever that changes.
            review(some_unanchored(saves.pick(1000)), i);
            break;
          default:
            break;
        }
        if (i % 40 != 39) continue;
        ASSERT_FALSE(saved_.rows("SELECT id FROM blocks").empty());
        EXPECT_TRUE(saved_.rows("PRAGMA foreign_key_check").empty());
        EXPECT_EQ(saved_.rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
        saved_.exec("INSERT INTO fts (fts) VALUES ('integrity-check')");
        saved_.exec("INSERT INTO fts_pages (fts_pages) VALUES ('integrity-check')");
        const auto saved = dump(saved_);
        const auto reference = dump(reference_);
        for (const auto& [sql, rows] : reference) {
          EXPECT_EQ(saved.at(sql), rows) << sql << "\nafter save " << i;
        }
      }
    }
  }
}

class SaveRowsTest : public IndexFixture {};

// What a save leaves alone is written nowhere: rows keep their rowids (and
// with them their places in every b-tree), the references before the first
// one that changed keep theirs, and a block whose text stays gets no new
// full-text rows. Every block of the page takes the save's time, and a
// block without an anchor a fresh id.
TEST_F(SaveRowsTest, ASaveWritesOnlyTheRowsThatChanged) {
  const std::string before =
      "# Title ^b-title000\n\nfirst [[Other]] #t1 ^b-first000\n\nkey:: v\n\n"
      "second ((b-first000)) [[Other]] ^b-second00\n\nloose [[Other]]\n\nlast #t2 ^b-last0000\n";
  write("pages/a.md", before);
  write("pages/Other.md", "# Other\n");
  ASSERT_TRUE(rebuild_index(index()).ok());
  exec("UPDATE blocks SET created_at = 0, updated_at = 0");
  constexpr char kKept[] =
      "SELECT 'block', rowid, id FROM blocks WHERE content <> 'loose [[Other]]' "
      "UNION ALL SELECT 'ref', id, src_block || ' ' || raw_text FROM refs "
      "WHERE src_block IN ('b-title000', 'b-first000') "
      "UNION ALL SELECT 'property', rowid, block_id || ' ' || key FROM properties "
      "UNION ALL SELECT 'label', block_rowid, page_title || ' ' || tags FROM fts_labels "
      "WHERE block_rowid IN (SELECT rowid FROM blocks WHERE id <> 'b-second00' "
      "AND content <> 'loose [[Other]]') "
      "UNION ALL SELECT 'page', rowid, id FROM pages ORDER BY 1, 2";
  constexpr char kRefs[] =
      "SELECT CASE WHEN b.content = 'loose [[Other]]' THEN 'loose' ELSE b.id END, r.raw_text "
      "FROM refs r JOIN blocks b ON b.id = r.src_block WHERE b.page_id = 'pages/a.md' "
      "ORDER BY r.id";
  const auto kept = rows(kKept);
  const std::string loose = value("SELECT id FROM blocks WHERE content = 'loose [[Other]]'");
  const auto refs = rows(kRefs);
  ASSERT_EQ(refs.size(), 6u);

  // Blank lines move every block's line; only the second block's text
  // changes.
  std::string after = before;
  after.replace(after.find("second"), 6, "second, edited");
  after.insert(0, "\n\n");
  ASSERT_TRUE(upsert_page(index(), write("pages/a.md", after)).ok());

  EXPECT_EQ(rows(kKept), kept);
  const auto times =
      rows("SELECT DISTINCT created_at, updated_at FROM blocks WHERE page_id = 'pages/a.md'");
  ASSERT_EQ(times.size(), 1u);
  EXPECT_EQ(times[0][0], times[0][1]);
  EXPECT_NE(times[0][0], "0");
  // The block without an anchor keeps its id.
  EXPECT_EQ(value("SELECT id FROM blocks WHERE content = 'loose [[Other]]'"), loose);
  // Within the page, reference ids still ascend in page order.
  EXPECT_EQ(rows(kRefs), refs);
  EXPECT_EQ(value("SELECT block_id FROM fts WHERE fts MATCH 'edited'"), "b-second00");
}

// A block without an anchor keeps the id of the block it replaces, and
// with it its rows: its references and text properties keep their ids, and
// so do the references after it in the page; what the index keeps for the
// id (its review, history and note) stays.
TEST_F(SaveRowsTest, ABlockWithoutAnAnchorKeepsItsIdAndItsRows) {
  const std::string before =
      "# Title ^b-title000\n\nloose [[Other]] #t1\n\nkey:: v\n\n"
      "again [[Other]] ^b-again000\n\nlast ^b-last0000\n";
  write("pages/a.md", before);
  write("pages/Other.md", "# Other\n");
  ASSERT_TRUE(rebuild_index(index()).ok());
  constexpr char kLoose[] = "SELECT id FROM blocks WHERE content LIKE 'loose%'";
  const std::string loose = value(kLoose);
  exec(fmt::format(
      "INSERT INTO block_meta (block_id, source, verification, created_at) "
      "VALUES ('{0}', 'user_created', 'verified', 1);"
      "INSERT INTO review_history (block_id, to_verification, reviewed_at, created_at) "
      "VALUES ('{0}', 'verified', 1, 1);"
      "INSERT INTO properties (block_id, key, value) VALUES ('{0}', 'review_note', 'n')",
      loose));
  constexpr char kRows[] =
      "SELECT 'ref', r.id, CASE WHEN b.content LIKE 'loose%' THEN 'loose' ELSE b.id END, "
      "r.raw_text, r.resolved FROM refs r JOIN blocks b ON b.id = r.src_block "
      "UNION ALL SELECT 'property', p.rowid, CASE WHEN b.content LIKE 'loose%' THEN 'loose' "
      "ELSE b.id END, p.key, p.value FROM properties p JOIN blocks b ON b.id = p.block_id "
      "WHERE p.key <> 'review_note' ORDER BY 1, 2";
  const auto kept = rows(kRows);
  ASSERT_EQ(kept.size(), 4u);

  std::string after = before;
  after.replace(after.find("last"), 4, "last, edited");
  ASSERT_TRUE(upsert_page(index(), write("pages/a.md", after)).ok());

  EXPECT_EQ(value(kLoose), loose);
  EXPECT_EQ(rows(kRows), kept);
  for (const char* table :
       {"blocks WHERE id", "block_meta WHERE block_id", "review_history WHERE block_id"}) {
    EXPECT_EQ(value(fmt::format("SELECT COUNT(*) FROM {} = '{}'", table, loose)), "1") << table;
  }
  EXPECT_EQ(rows(fmt::format("SELECT key FROM properties WHERE block_id = '{}'", loose)),
            (std::vector<std::vector<std::string>>{{"key"}, {"review_note"}}));
  EXPECT_EQ(value("SELECT block_id FROM fts WHERE fts MATCH 'tags:t1'"), loose);
  EXPECT_TRUE(rows("PRAGMA foreign_key_check").empty());
}

// A link written anew inside a page, as a rename rewrites it, keeps the
// rows of its reference and of every reference after it: the same ids,
// with the columns that changed, the new target unresolved until the
// resolution finds it. What they hold is what a rebuild gives.
TEST_F(SaveRowsTest, ARewrittenLinkKeepsTheRowsOfTheReferencesFromItOn) {
  const std::string before =
      "# Title ^b-title000\n\nfirst [[Other]] then [[Missing]] #t1 ^b-first000\n\n"
      "second [[Other]] ((b-first000)) ^b-second00\n";
  write("pages/a.md", before);
  write("pages/Other.md", "# Other\n");
  write("pages/Longer Name.md", "# Longer Name\n");
  ASSERT_TRUE(rebuild_index(index()).ok());
  constexpr char kRefs[] =
      "SELECT id, src_block, target, kind, raw_text, src_offset, resolved FROM refs "
      "WHERE src_block IN (SELECT id FROM blocks WHERE page_id = 'pages/a.md') ORDER BY id";
  const auto stored = rows(kRefs);
  ASSERT_EQ(stored.size(), 5u);

  std::string after = before;
  after.replace(after.find("[[Other]]"), 9, "[[Longer Name]]");
  after.replace(after.find("[[Missing]]"), 11, "[[Other]]");
  ASSERT_TRUE(upsert_page(index(), write("pages/a.md", after)).ok());

  const auto saved = rows(kRefs);
  ASSERT_EQ(saved.size(), stored.size());
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i][0], stored[i][0]) << i;
  // The first block's references, the text before them longer now.
  EXPECT_EQ(saved[0][2], "Longer Name");
  EXPECT_EQ(saved[0][6], "1");
  EXPECT_EQ(saved[1][2], "Other");
  EXPECT_EQ(saved[1][6], "1");
  EXPECT_NE(saved[2][5], stored[2][5]);
  EXPECT_EQ(saved[3], stored[3]);
  auto without_ids = [](std::vector<std::vector<std::string>> list) {
    for (auto& row : list) row.erase(row.begin());
    return list;
  };
  ASSERT_TRUE(rebuild_index(index()).ok());
  EXPECT_EQ(without_ids(rows(kRefs)), without_ids(saved));
  EXPECT_TRUE(rows("PRAGMA foreign_key_check").empty());
}

// A block without an anchor whose text changed, as a rename's rewritten
// link changes it, keeps the id and the row of the block in its place: its
// row and its references keep their places and ids, with the new values.
TEST_F(SaveRowsTest, ABlockWhoseTextChangedTakesTheRowInItsPlace) {
  const std::string before = "# Title ^b-title000\n\nloose [[Other]] then [[Missing]]\n";
  write("pages/a.md", before);
  write("pages/Other.md", "# Other\n");
  write("pages/Longer Name.md", "# Longer Name\n");
  ASSERT_TRUE(rebuild_index(index()).ok());
  constexpr char kLoose[] = "SELECT rowid, id FROM blocks WHERE content LIKE 'loose%'";
  constexpr char kRefs[] =
      "SELECT r.id, r.target, r.resolved FROM refs r JOIN blocks b ON b.id = r.src_block "
      "WHERE b.content LIKE 'loose%' ORDER BY r.id";
  const auto loose = rows(kLoose);
  const auto refs = rows(kRefs);
  ASSERT_EQ(refs.size(), 2u);

  std::string after = before;
  after.replace(after.find("[[Other]]"), 9, "[[Longer Name]]");
  ASSERT_TRUE(upsert_page(index(), write("pages/a.md", after)).ok());

  const auto now = rows(kLoose);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0][0], loose[0][0]);
  EXPECT_EQ(now[0][1], loose[0][1]);
  EXPECT_EQ(rows(kRefs), (std::vector<std::vector<std::string>>{{refs[0][0], "Longer Name", "1"},
                                                                {refs[1][0], "Missing", "0"}}));
  EXPECT_EQ(
      value("SELECT block_id FROM fts WHERE fts MATCH 'content:longer' AND page_id = 'pages/a.md'"),
      now[0][1]);
  EXPECT_EQ(
      value("SELECT COUNT(*) FROM fts WHERE fts MATCH 'content:other' AND page_id = 'pages/a.md'"),
      "0");
  EXPECT_TRUE(rows("PRAGMA foreign_key_check").empty());
}

// A save that changes no block's text or labels (blank lines only) writes
// nothing to the full-text index, not even for a block without an anchor.
TEST_F(SaveRowsTest, MovedLinesLeaveTheFullTextIndexAlone) {
  const std::string text =
      "# Title ^b-title000\n\nfirst #t1 ^b-first000\n\nloose #t2\n\nsecond ^b-second00\n";
  write("pages/a.md", text);
  ASSERT_TRUE(rebuild_index(index()).ok());
  constexpr char kIndex[] =
      "SELECT 'data', id, hex(block) FROM fts_data UNION ALL "
      "SELECT 'size', id, hex(sz) FROM fts_docsize UNION ALL "
      "SELECT 'label', block_rowid, page_title || tags FROM fts_labels ORDER BY 1, 2";
  const auto stored = rows(kIndex);
  constexpr char kLoose[] = "SELECT id FROM blocks WHERE content = 'loose #t2'";
  const std::string loose = value(kLoose);
  ASSERT_TRUE(upsert_page(index(), write("pages/a.md", "\n\n" + text + "\n")).ok());
  EXPECT_EQ(value("SELECT src_line FROM blocks WHERE id = 'b-title000'"), "3");
  EXPECT_EQ(value(kLoose), loose);
  EXPECT_EQ(rows(kIndex), stored);
  EXPECT_EQ(value("SELECT block_id FROM fts WHERE fts MATCH 'tags:t2'"), value(kLoose));
}

}  // namespace
}  // namespace wiki
