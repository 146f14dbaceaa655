// A save re-indexes one page by writing only the rows that changed. After
// any run of saves the index must be the one a full rebuild makes of the
// same files: every table, every full-text match, the kept block state.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "indexer/ingest.h"
#include "indexer/rescan.h"
#include "support/index_fixture.h"

namespace wiki {
namespace {

using testing::IndexFixture;

// Every derived row but the times of writing, and the order a block's
// properties and references are read in.
constexpr const char* kDumps[] = {
    "SELECT id, title, kind, frontmatter, size_bytes, content_hash, has_unanchored_blocks, "
    "parse_error FROM pages ORDER BY id",
    "SELECT id, page_id, parent_id, position, depth, kind, heading_level, code_lang, media_path, "
    "content, src_line FROM blocks ORDER BY id",
    "SELECT src_block, target, kind, raw_text, src_offset, resolved FROM refs "
    "ORDER BY src_block, src_offset, kind, raw_text",
    "SELECT src_block, GROUP_CONCAT(raw_text, '|') FROM (SELECT * FROM refs ORDER BY id) "
    "GROUP BY src_block ORDER BY src_block",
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
// page, anchors added and removed, titles changed.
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
    switch (pick(8)) {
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

class SaveEquivalenceTest : public IndexFixture {
 protected:
  std::vector<std::vector<std::vector<std::string>>> dump() const {
    std::vector<std::vector<std::vector<std::string>>> out;
    for (const char* sql : kDumps) out.push_back(rows(sql));
    for (const char* query : kQueries) out.push_back(rows(search_sql(query)));
    return out;
  }

  void save(const Wiki& wiki, const std::string& page) {
    auto saved = upsert_page(index(), write(page, wiki.text(page)));
    ASSERT_TRUE(saved.ok()) << saved.error().display();
  }

  // Block state that lives only in the index, on a block a file anchors.
  void review(const std::string& id, int n) {
    if (id.empty()) return;
    exec(fmt::format(
        "INSERT OR REPLACE INTO block_meta (block_id, source, verification, created_at) "
        "VALUES ('{0}', 'user_created', 'verified', {1});"
        "INSERT INTO review_history (block_id, to_verification, reviewed_at, created_at) "
        "VALUES ('{0}', 'verified', {1}, {1});"
        "INSERT INTO properties (block_id, key, value) VALUES ('{0}', 'review_note', 'n{1}') "
        "ON CONFLICT(block_id, key) DO UPDATE SET value = excluded.value",
        id, n));
  }
};

TEST_F(SaveEquivalenceTest, AnyRunOfSavesLeavesTheIndexARebuildMakes) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Saves saves(seed);
    Wiki wiki = saves.initial();
    for (const auto& [page, blocks] : wiki.pages) write(page, wiki.text(page));
    ASSERT_TRUE(rebuild_index(index()).ok());
    for (int round = 0; round < 4; ++round) {
      for (int i = 0; i < 40; ++i) {
        for (const std::string& page : saves.step(wiki)) save(wiki, page);
        if (saves.pick(5) == 0) review(saves.some_anchor(wiki), round * 100 + i);
      }
      const auto saved = dump();
      ASSERT_FALSE(saved[1].empty());
      EXPECT_TRUE(rows("PRAGMA foreign_key_check").empty());
      exec("INSERT INTO fts (fts) VALUES ('integrity-check')");
      exec("INSERT INTO fts_pages (fts_pages) VALUES ('integrity-check')");
      auto rebuilt = rebuild_index(index());
      ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().display();
      const auto fresh = dump();
      for (size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(saved[i], fresh[i]) << (i < std::size(kDumps) ? kDumps[i] : kQueries[i - 12]);
      }
    }
  }
}

// What a save leaves alone is written nowhere: rows keep their rowids (and
// with them their places in every b-tree) and a block that did not change
// keeps its times.
TEST_F(SaveEquivalenceTest, ASaveWritesOnlyTheRowsThatChanged) {
  const std::string before =
      "# Title ^b-title000\n\nfirst [[Other]] #t1 ^b-first000\n\nkey:: v\n\n"
      "second ((b-first000)) ^b-second00\n\nloose [[Other]]\n\nlast #t2\n";
  write("pages/a.md", before);
  write("pages/Other.md", "# Other\n");
  ASSERT_TRUE(rebuild_index(index()).ok());
  exec("UPDATE blocks SET updated_at = 0");
  constexpr char kRows[] =
      "SELECT 'block', rowid, id, updated_at FROM blocks WHERE content NOT LIKE 'second%' "
      "UNION ALL SELECT 'ref', id, src_block, raw_text FROM refs "
      "WHERE src_block <> 'b-second00' "
      "UNION ALL SELECT 'property', rowid, block_id, key FROM properties "
      "UNION ALL SELECT 'page', rowid, id, title FROM pages ORDER BY 1, 2";
  const auto kept = rows(kRows);
  EXPECT_EQ(value("SELECT COUNT(*) FROM blocks WHERE id IN ('b-title000', 'b-first000')"), "2");
  EXPECT_EQ(value("SELECT COUNT(*) FROM properties"), "1");
  const std::string edited_id = "b-second00";
  const auto edited_rowid = value("SELECT rowid FROM blocks WHERE id = 'b-second00'");

  std::string after = before;
  after.replace(after.find("second"), 6, "second, edited");
  ASSERT_TRUE(upsert_page(index(), write("pages/a.md", after)).ok());

  EXPECT_EQ(rows(kRows), kept);
  EXPECT_EQ(value("SELECT rowid FROM blocks WHERE id = 'b-second00'"), edited_rowid);
  EXPECT_NE(value("SELECT updated_at FROM blocks WHERE id = 'b-second00'"), "0");
  EXPECT_EQ(value("SELECT block_id FROM fts WHERE fts MATCH 'edited'"), edited_id);
}

}  // namespace
}  // namespace wiki
