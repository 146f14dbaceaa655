// The narrowed query plans of the search and of the orphans give what the
// plain rules give: the page side of the unified search (candidates chosen
// in SQL, then the exact test) against the exact test over every page, and
// the orphan walk against the set-based statement, over fixtures built to
// sit on the edges of each narrowing (case, Unicode, symbols, front matter;
// targets with several "#", letter case, unresolved references).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "wiki_engine/edit/page_rename.h"
#include "wiki_engine/health/health_findings.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/query/unified_search.h"
#include "wiki_engine/records/edit_results.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

class SearchPlans : public testing::BlockFixture {
 protected:
  std::vector<std::string> unified_page_ids(const UnifiedSearchQuery& query) {
    auto result = search_unified(index(), query);
    EXPECT_TRUE(result.ok()) << result.error().display();
    std::vector<std::string> ids;
    if (result.ok()) {
      for (const Page& page : result->pages) ids.push_back(page.id);
    }
    return ids;
  }

  // The page rule read plainly: every page in id order, kept when its kind
  // and lower-cased match text pass.
  std::vector<std::string> plain_rule_page_ids(const std::string& fts,
                                               const std::optional<std::string>& page_kind) {
    auto pages = list_pages(index());
    EXPECT_TRUE(pages.ok());
    const std::string needle = lower_unicode(trim_unicode(fts));
    std::vector<std::string> ids;
    for (const Page& page : pages.ok() ? *pages : std::vector<Page>()) {
      if (page_kind && (!page.kind || to_text(*page.kind) != *page_kind)) continue;
      if (!needle.empty() && !contains_lowered(page_match_text(page), needle)) continue;
      ids.push_back(page.id);
    }
    return ids;
  }

  void expect_candidates_lose_nothing();
};

// Titles, ids and front matter whose lower-case forms only the full
// Unicode mapping finds: the Kelvin sign lowers to an ASCII k, a dotted
// capital I to i and a combining dot, a final capital sigma to a final
// small sigma; front matter with escapes, nesting, numbers and keys
// that sort differently from their order in the file; Chinese and
// Japanese text, whose needles of one or two characters only the pairs
// index reaches.
void SearchPlans::expect_candidates_lose_nothing() {
  page("pages/kelvin.md", "# \u212Aelvin scale\n\nx\n");
  page("concepts/istanbul.md", "# \u0130STANBUL\n\nx\n");
  page("concepts/sigma.md", "# \u039F\u0394\u039F\u03A3 street\n\nx\n");
  page("sources/Strasse STRAẞE.md", "x\n");
  page("daily/2024-01-02.md",
       "---\nzeta: \"Quote \\\" and \\\\ back\"\nalpha: [1, 2.5, -3e2]\n"
       "nested: {Inner: TRUE, list: [a, b]}\n---\n\n# Day\n\nx\n");
  page("pages/[[links]] & 100%_done.md", "---\ntags: [bench, Graph]\n---\n\n# C++ / TCP-IP\n\nx\n");
  page("notes/plain.md", "# Plain ASCII\n\nx\n");
  page("raw/tab\there.md", "---\nempty: \"\"\nunicode: \"caf\u00e9 \u00c9T\u00c9\"\n---\n\nx\n");
  page("pages/文件管理.md", "# 压缩文件的方法\n\nx\n");
  page("concepts/ファイル.md", "---\n題: 圧縮\n---\n\n# データベースのファイル\n\nx\n");
  page("pages/mixed.md", "# Zip文件 ÄRGER\n\nx\n");
  const std::vector<std::string> needles = {
      "kelvin",
      "k",
      "istanbul",
      "i\u0307stanbul",
      "\u03bf\u03b4\u03bf\u03c2",
      "\u03bf\u03b4\u03bf\u03c3",
      "stra\u00dfe",
      "strasse",
      "quote \\\"",
      "\\\\ back",
      "\"alpha\":[1,2.5,-300",
      "\"inner\":true",
      "{\"inner\"",
      "[[links]] &",
      "100%_",
      "_done",
      "tcp-ip",
      "c++ / ",
      "graph",
      "\"tags\":[\"bench\"",
      "null",
      "nul",
      "\n",
      "e\npages/",
      "caf\u00e9 \u00e9t\u00e9",
      "\"empty\":\"\"",
      "tab\th",
      "文件",
      "文",
      "件的",
      "管理",
      "ファ",
      "ル",
      "圧縮",
      "題",
      "的方法",
      "zip文",
      "p文",
      "文件 ",
      "ärger",
      "龍",
      "md\n",
      "plain ascii\nnotes/plain.md\nnull",
      "zzz-absent",
      " ",
      "",
  };
  for (const std::string& needle : needles) {
    for (const std::optional<std::string>& kind :
         {std::optional<std::string>(), std::optional<std::string>("concept"),
          std::optional<std::string>("daily"), std::optional<std::string>("page")}) {
      std::vector<std::string> plain = plain_rule_page_ids(needle, kind);
      plain.resize(std::min<size_t>(plain.size(), 300));
      EXPECT_EQ(unified_page_ids({.fts = needle, .page_kind = kind, .limit = 300}), plain)
          << "needle " << needle << " kind " << kind.value_or("-");
    }
  }
}

TEST_F(SearchPlans, PageCandidatesLoseNoPageThePlainRuleKeeps) { expect_candidates_lose_nothing(); }

// Past the pages a search reads in id order, the rest are found through
// the text indexes alone.
TEST_F(SearchPlans, PageCandidatesFoundThroughTheTextIndexesLoseNoPage) {
  std::string fillers =
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, "
      "indexed_at) VALUES ";
  for (int i = 0; i < 450; ++i) {
    fillers += (i ? ", ('" : "('") + std::to_string(1000 + i) + ".md', 'Filler', 0, 0, 'h', 0)";
  }
  exec(fillers);
  expect_candidates_lose_nothing();
}

TEST_F(SearchPlans, PageCandidatesStopAtTheLimitInIdOrder) {
  for (int i = 0; i < 12; ++i) page("pages/p" + std::to_string(10 + i) + ".md", "# Same\n\nx\n");
  EXPECT_EQ(unified_page_ids({.fts = "same", .limit = 3}),
            (std::vector<std::string>{"pages/p10.md", "pages/p11.md", "pages/p12.md"}));
}

TEST_F(SearchPlans, PageTextIndexFollowsEveryPageChangeAndIsBuiltForAnOlderIndex) {
  // The lowered match text of every page, and of those with a CJK character.
  const std::string mirror =
      "SELECT rowid, wiki_lower(title || char(10) || id || char(10) || "
      "COALESCE(frontmatter, 'null')) AS text FROM pages ORDER BY rowid";
  const std::string mirror_cjk =
      "SELECT rowid, text FROM (" + mirror + ") WHERE wiki_has_cjk(text)";
  const std::string indexed = "SELECT rowid, text FROM fts_pages ORDER BY rowid";
  const std::string indexed_cjk = "SELECT rowid, text FROM fts_pages_cjk ORDER BY rowid";
  auto expect_mirrored = [&] {
    EXPECT_EQ(rows(indexed), rows(mirror));
    EXPECT_EQ(rows(indexed_cjk), rows(mirror_cjk));
  };
  page("pages/a.md", "# Alpha\n\nx\n");
  page("pages/b.md", "---\ntags: [one]\n---\n\n# Beta\n\nx\n");
  page("pages/c.md", "# Gamma 文件\n\nx\n");
  page("pages/e.md", "# Epsilon\n\nx\n");
  page("pages/a.md", "# Alpha RENAMED 压缩\n\nx\n");
  page("pages/e.md", "# Epsilon, 文 no more\n\nx\n");
  page("pages/e.md", "# Epsilon\n\nx\n");
  ASSERT_TRUE(rename_page(index(), "pages/b.md", "pages/b2.md").ok());
  ASSERT_TRUE(rename_page(index(), "pages/a.md", "pages/ファイル.md").ok());
  ASSERT_TRUE(delete_page(index(), "pages/c.md").ok());
  expect_mirrored();
  EXPECT_EQ(value("SELECT COUNT(*) FROM fts_pages WHERE fts_pages MATCH '\"ha rena\"'"), "1");
  EXPECT_EQ(value("SELECT COUNT(*) FROM fts_pages WHERE fts_pages MATCH '\"HA RENA\"'"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM fts_pages_cjk WHERE fts_pages_cjk MATCH '\"压缩\"'"), "1");

  // An index written before the text index had it opens with it built.
  exec(
      "DROP TRIGGER pages_text_ai; DROP TRIGGER pages_text_ad; DROP TRIGGER pages_text_au;"
      "DROP TABLE fts_pages; UPDATE meta SET value = '5' WHERE key = 'schema_version';");
  auto reopened = open_wiki_index_at(root());
  ASSERT_TRUE(reopened.ok()) << reopened.error().display();
  expect_mirrored();
  page("pages/d.md", "# Delta 数据\n\nx\n");
  expect_mirrored();
}

TEST_F(SearchPlans, OrphanWalkMatchesTheSetBasedRule) {
  exec(
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
      "VALUES ('p.md', 'P', 0, 0, 'h', 0)");
  // Block ids as the index may hold them, one with a "#" of its own.
  const std::vector<std::string> ids = {"b-aaaaaaaa", "b-bbbbbbbb", "b-cccccccc", "b-dddddddd",
                                        "b-eeeeeeee", "b-ffffffff", "b-gggggggg", "b-hhhhhhhh",
                                        "x#tail",     "b-iiiiiiii", "b-jjjjjjjj"};
  for (size_t i = 0; i < ids.size(); ++i) {
    exec(
        "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at, "
        "updated_at) VALUES ('" +
        ids[i] + "', 'p.md', " + std::to_string(i) + ", 0, 'paragraph', 'c', 1, 0, " +
        std::to_string(i % 3) + ")");
  }
  struct Target {
    const char* target;
    int resolved;
  };
  const std::vector<Target> targets = {
      {"b-aaaaaaaa", 1},            // whole id
      {"P#b-bbbbbbbb", 1},          // after the first "#"
      {"P#b-cccccccc", 0},          // unresolved: protects nothing
      {"P#B-DDDDDDDD", 1},          // another case: the tail matches, the id does not
      {"P#x#b-eeeeeeee", 1},        // after the first "#" is "x#b-eeeeeeee", not the id
      {"Q#P#x#tail", 1},            // after the first "#" is the id with its own "#"
      {"b-ffffffff#", 1},           // a "#" at the end
      {"#b-gggggggg", 1},           // a "#" at the start
      {"B-HHHHHHHH", 1},            // whole id in another case
      {"b-iiiiiiii#b-iiiiiiii", 1}  // the id before and after the "#"
  };
  for (const Target& t : targets) {
    exec(
        "INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) VALUES "
        "('b-jjjjjjjj', '" +
        std::string(t.target) + "', 'block_ref', 'r', 0, " + std::to_string(t.resolved) + ")");
  }
  std::vector<std::string> want;
  {
    auto conn = index().connection();
    ASSERT_TRUE(conn.ok());
    auto stmt = (*conn)->prepare(
        "SELECT id FROM blocks b\n"
        "WHERE b.id NOT IN (SELECT target FROM refs WHERE resolved = 1)\n"
        "AND b.id NOT IN (SELECT substr(target, instr(target, '#') + 1) FROM refs\n"
        "  WHERE resolved = 1 AND instr(target, '#') > 0)\n"
        "ORDER BY b.updated_at DESC, b.rowid");
    ASSERT_TRUE(stmt.ok());
    while (*stmt->step()) want.push_back(*stmt->row().text(0));
  }
  for (uint32_t limit : {0u, 1u, 3u, 100u}) {
    auto found = find_orphans(index(), limit);
    ASSERT_TRUE(found.ok()) << found.error().display();
    std::vector<std::string> got;
    for (const Block& b : *found) got.push_back(b.id);
    const std::vector<std::string> cut(want.begin(),
                                       want.begin() + std::min<size_t>(limit, want.size()));
    EXPECT_EQ(got, cut) << limit;
  }
}

}  // namespace
}  // namespace wiki
