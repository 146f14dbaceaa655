// The indexed reads give the rows the plain statements they replaced give,
// in the same order, on a generated wiki larger than their limits and walk
// budgets: the graph's pages and edges for scopes of every shape, the page
// side of the unified search for common, rare, absent and short needles,
// and the filtered block side, which now ranks among the blocks that pass
// the filters and so finds every match the limit lets through. The plain
// statements stand here as the reference.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "synthetic_wiki.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/health/health_findings.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/query/fts_query.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/query/reference_graph.h"
#include "wiki_engine/query/unified_search.h"
#include "wiki_engine/records/graph.h"
#include "wiki_engine/records/health.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

constexpr int kPages = 1200;

// The graph as first written: every reference of the scope joined and
// sorted before the limit.
constexpr char kPlainScopePages[] =
    "SELECT id FROM pages WHERE id LIKE ? ESCAPE '\\' ORDER BY id LIMIT 300";
constexpr char kPlainScopeEdges[] =
    "SELECT b.page_id, r.target, r.kind, r.raw_text, b.page_id, b.src_line, b.id\n"
    "FROM refs r\n"
    "JOIN blocks b ON b.id = r.src_block\n"
    "WHERE b.page_id LIKE ? ESCAPE '\\'\n"
    "ORDER BY b.page_id, r.id\n"
    "LIMIT 600";

// Every match of a full-text query, best first, and whether a block passes
// one tag and one block kind: the unified search's filters read plainly.
constexpr char kPlainRanking[] =
    "SELECT f.block_id, bm25(fts) AS score FROM fts f WHERE fts MATCH ? ORDER BY score";
constexpr char kPlainHasTag[] =
    "SELECT 1 FROM refs WHERE src_block = ? AND kind = 'tag' AND target = ?";
constexpr char kPlainKindAndText[] =
    "SELECT b.kind, p.title || char(10) || b.page_id || char(10) || b.id || char(10) || b.content\n"
    "FROM blocks b JOIN pages p ON p.id = b.page_id WHERE b.id = ?";

class ReadEquivalence : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::ScratchDir();
    bench::write_synthetic_wiki(dir_->path().string(), kPages);
    // Ids that only a case-blind, symbol-literal prefix tells apart.
    write("pages/Concepts/Upper.md", "# Upper\n\nSee [[Topic 00001]] #graph\n");
    write("pages/concepts/lower.md", "# Lower\n\nSee [[Topic 00002]] and [[Upper]]\n");
    write("pages/100%_done.md", "# Done\n\nAll [[Topic 00003]] ^b-done0001\n");
    write("pages/100x-done.md", "# Not done\n\nSome [[Topic 00004]]\n");
    write("pages/Caf\u00e9 \u00c9t\u00e9.md", "# \u00c9t\u00e9 notes\n\nwarm [[Topic 00005]]\n");
    auto opened = open_wiki_index_at(dir_->path());
    ASSERT_TRUE(opened.ok()) << opened.error().display();
    index_ = std::move(opened).value().release();
    auto synced = sync_index(*index_);
    ASSERT_TRUE(synced.ok()) << synced.error().display();
  }
  static void TearDownTestSuite() {
    delete index_;
    delete dir_;
  }

  static void write(const std::string& rel, const std::string& text) {
    const auto file = dir_->path() / rel;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // Each row of `sql` with `text` bound to its one parameter, the columns
  // joined by "|".
  static std::vector<std::string> rows(const char* sql, const std::string& text) {
    std::vector<std::string> out;
    auto conn = index_->connection();
    EXPECT_TRUE(conn.ok());
    if (!conn.ok()) return out;
    auto stmt = conn->get().prepare(sql);
    EXPECT_TRUE(stmt.ok()) << sql;
    if (!stmt.ok()) return out;
    EXPECT_TRUE(stmt->bind(1, text).ok());
    while (*stmt->step()) {
      std::string line;
      for (int i = 0; i < stmt->row().column_count(); ++i) {
        auto cell = stmt->row().optional_text(i);
        if (!cell.ok()) cell = std::optional<std::string>(std::to_string(*stmt->row().int64(i)));
        line += (i ? "|" : "") + cell->value_or("NULL");
      }
      out.push_back(std::move(line));
    }
    return out;
  }

  static testing::ScratchDir* dir_;
  static WikiIndex* index_;
};

testing::ScratchDir* ReadEquivalence::dir_ = nullptr;
WikiIndex* ReadEquivalence::index_ = nullptr;

std::string escaped_prefix(const std::string& scope) {
  std::string out;
  for (char c : scope) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

TEST_F(ReadEquivalence, GraphHasThePagesAndEdgesOfThePlainScopeQueries) {
  const std::vector<std::optional<std::string>> scopes = {
      std::nullopt,
      "",
      "concepts/",
      "CONCEPTS/",
      "pages/concepts/",
      "PAGES/Concepts/U",
      "pag",
      "daily/topic 0009",
      "sources",
      "pages/100%_",
      "pages/Caf\u00e9",
      "zzz/",
      "~",
  };
  for (const std::optional<std::string>& scope : scopes) {
    const std::string pattern = escaped_prefix(scope.value_or(""));
    const std::vector<std::string> want_pages = rows(kPlainScopePages, pattern);
    const std::vector<std::string> want_edges = rows(kPlainScopeEdges, pattern);
    auto graph = build_graph(*index_, scope);
    ASSERT_TRUE(graph.ok()) << graph.error().display();
    std::vector<std::string> pages;
    for (size_t i = 0; i < want_pages.size() && i < graph->nodes.size(); ++i) {
      pages.push_back(graph->nodes[i].id);
    }
    std::vector<std::string> edges;
    for (const GraphEdge& e : graph->edges) {
      edges.push_back(fmt::format("{}|{}|{}|{}|{}|{}|{}", e.source, e.target, e.kind,
                                  e.raw_text.value_or("NULL"), e.src_page.value_or("NULL"),
                                  e.src_line ? std::to_string(*e.src_line) : "NULL",
                                  e.src_block_id.value_or("NULL")));
    }
    EXPECT_EQ(pages, want_pages) << "scope " << scope.value_or("(none)");
    EXPECT_EQ(edges, want_edges) << "scope " << scope.value_or("(none)");
  }
  // The whole wiki's graph is cut by both limits.
  EXPECT_EQ(rows(kPlainScopeEdges, "%").size(), 600u);
  EXPECT_EQ(rows(kPlainScopePages, "%").size(), 300u);
}

// The page rule read plainly: every page in id order, kept when its kind
// and lower-cased match text pass, cut at the limit.
std::vector<std::string> plain_page_ids(const WikiIndex& index, const std::string& fts,
                                        const std::optional<std::string>& page_kind, size_t limit) {
  auto pages = list_pages(index);
  EXPECT_TRUE(pages.ok());
  const std::string needle = lower_unicode(trim_unicode(fts));
  std::vector<std::string> ids;
  for (const Page& page : pages.ok() ? *pages : std::vector<Page>()) {
    if (ids.size() == limit) break;
    if (page_kind && (!page.kind || to_text(*page.kind) != *page_kind)) continue;
    if (!needle.empty() && !contains_lowered(page_match_text(page), needle)) continue;
    ids.push_back(page.id);
  }
  return ids;
}

TEST_F(ReadEquivalence, PageSearchKeepsThePagesOfThePlainRule) {
  // Common (every page, or one page in five), rare (one page, the last
  // pages, a folder), absent, too short for the text index, and texts
  // beyond ASCII or across the title, id and front matter.
  const std::vector<std::string> needles = {
      "topic",       "TOPIC 0",  "bench",        "topic 00042", "01199",
      "sources/top", "zebra",    "to",           "9",           "\u00e9t\u00e9",
      "caf\u00e9",   "done.md",  "100%_",        "00011\nd",    "\"tags\":[\"bench\",\"graph\"]",
      "\"title\"",   "lower.md", "upper\npages", "ic 0119",
  };
  for (const std::string& needle : needles) {
    for (const std::optional<std::string>& kind :
         {std::optional<std::string>(), std::optional<std::string>("daily"),
          std::optional<std::string>("page")}) {
      for (uint32_t limit : {1u, 50u, 300u}) {
        UnifiedSearchQuery query;
        query.fts = needle;
        query.page_kind = kind;
        query.limit = limit;
        query.include_blocks = false;
        auto result = search_unified(*index_, query);
        ASSERT_TRUE(result.ok()) << result.error().display();
        std::vector<std::string> ids;
        for (const Page& page : result->pages) ids.push_back(page.id);
        EXPECT_EQ(ids, plain_page_ids(*index_, needle, kind, limit))
            << "needle " << needle << " kind " << kind.value_or("-") << " limit " << limit;
      }
    }
  }
}

// Every block the plain ranking gives that passes the tag, the kind and
// the text test of the unified search, with its score, cut at `limit`.
std::vector<std::pair<double, std::string>> plain_filtered_hits(
    const WikiIndex& index, const std::string& fts, const std::optional<std::string>& tag,
    const std::optional<std::string>& kind, size_t limit) {
  std::vector<std::pair<double, std::string>> out;
  auto conn = index.connection();
  EXPECT_TRUE(conn.ok());
  auto ranking = conn->get().prepare(kPlainRanking);
  auto has_tag = conn->get().prepare(kPlainHasTag);
  auto kind_and_text = conn->get().prepare(kPlainKindAndText);
  EXPECT_TRUE(ranking.ok() && has_tag.ok() && kind_and_text.ok());
  EXPECT_TRUE(ranking->bind(1, fts_phrase(fts)).ok());
  const std::string needle = lower_unicode(fts);
  while (out.size() < limit && *ranking->step()) {
    const std::string id = *ranking->row().text(0);
    const double score = *ranking->row().real(1);
    if (tag) {
      has_tag->reset();
      EXPECT_TRUE(has_tag->bind_all(id, *tag).ok());
      if (!*has_tag->step()) continue;
    }
    kind_and_text->reset();
    EXPECT_TRUE(kind_and_text->bind(1, id).ok());
    if (!*kind_and_text->step()) continue;
    if (kind && *kind_and_text->row().text(0) != *kind) continue;
    if (!contains_lowered(*kind_and_text->row().text(1), needle)) continue;
    out.emplace_back(score, id);
  }
  return out;
}

TEST_F(ReadEquivalence, FilteredBlockSearchFindsEveryMatchUpToTheLimit) {
  struct Case {
    std::string fts;
    std::optional<std::string> tag;
    std::optional<BlockKind> kind;
    uint32_t limit;
  };
  // A common word with a tag held by few of its best blocks (the pool of
  // 4 x limit candidates once cut them away), with a kind, and both; a
  // rare word; a word no tagged block holds.
  const std::vector<Case> cases = {
      {"graph", "index", std::nullopt, 50},
      {"graph", "#tree", std::nullopt, 20},
      {"review", std::nullopt, BlockKind::Quote, 50},
      {"review", "summary", BlockKind::ListItem, 100},
      {"00042", "graph", std::nullopt, 50},
      {"zebra", "graph", std::nullopt, 50},
  };
  for (const Case& c : cases) {
    UnifiedSearchQuery query;
    query.fts = c.fts;
    query.kind = c.kind;
    query.limit = c.limit;
    if (c.tag) query.tags = std::vector<std::string>{*c.tag};
    query.include_pages = false;
    auto result = search_unified(*index_, query);
    ASSERT_TRUE(result.ok()) << result.error().display();
    const std::optional<std::string> tag =
        c.tag ? std::optional<std::string>(c.tag->substr(c.tag->find_first_not_of('#')))
              : std::nullopt;
    const std::optional<std::string> kind =
        c.kind ? std::optional<std::string>(to_text(*c.kind)) : std::nullopt;
    const auto want = plain_filtered_hits(*index_, c.fts, tag, kind, c.limit);
    // Equal scores come in no defined order: the scores must agree one by
    // one, and the blocks as a set.
    std::vector<double> scores, want_scores;
    std::vector<std::string> ids, want_ids;
    for (const SearchHit& hit : result->blocks) {
      scores.push_back(hit.score);
      ids.push_back(hit.block.id);
    }
    for (const auto& [score, id] : want) {
      want_scores.push_back(score);
      want_ids.push_back(id);
    }
    const std::string what = fmt::format("{} tag {} limit {}", c.fts, c.tag.value_or("-"), c.limit);
    EXPECT_EQ(scores, want_scores) << what;
    // Blocks tied with the last kept score may be any of the tied ones.
    const double cut = want_scores.empty() ? 0.0 : want_scores.back();
    auto strictly_better = [&](const std::vector<double>& s, const std::vector<std::string>& id) {
      std::vector<std::string> out;
      for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] < cut) out.push_back(id[i]);
      }
      std::sort(out.begin(), out.end());
      return out;
    };
    EXPECT_EQ(strictly_better(scores, ids), strictly_better(want_scores, want_ids)) << what;
  }
  // The case the candidate pool used to cut to nothing: far more tagged
  // matches exist than the limit asks for, and the limit is filled.
  EXPECT_EQ(plain_filtered_hits(*index_, "graph", "index", std::nullopt, 50).size(), 50u);
}

TEST_F(ReadEquivalence, TagListingGivesThePlainStatementsBlocksInItsOrder) {
  // Newest first, blocks updated together in the order they were written.
  const std::string plain =
      "SELECT b.id FROM blocks b JOIN pages p ON p.id = b.page_id\n"
      "WHERE b.id IN (SELECT src_block FROM refs WHERE kind = 'tag' AND target = ?1)";
  const std::string order = "\nORDER BY b.updated_at DESC, b.rowid";
  struct Case {
    std::vector<std::string> tags;
    std::string also;  // a further condition of the plain statement
    std::optional<BlockKind> kind;
    std::optional<std::string> page_kind;
    uint32_t limit;
  };
  // A tag held by about one block in fifty: walked newest first for small
  // limits, sorted whole for limits its blocks do not outnumber eightfold;
  // with a second tag or a kind few of its blocks have, the walk runs out
  // of budget and the sorted set answers; a tag nobody uses.
  const std::vector<Case> cases = {
      {{"graph"}, "", std::nullopt, std::nullopt, 1},
      {{"graph"}, "", std::nullopt, std::nullopt, 20},
      {{"#graph"}, "", std::nullopt, std::nullopt, 30},
      {{"graph"}, "", std::nullopt, std::nullopt, 100},
      {{"graph"}, "", std::nullopt, std::nullopt, 300},
      {{"tree", "graph"},
       " AND b.id IN (SELECT src_block FROM refs WHERE kind = 'tag' AND target = 'graph')",
       std::nullopt,
       std::nullopt,
       20},
      {{"graph"}, " AND b.kind = 'table'", BlockKind::Table, std::nullopt, 10},
      {{"graph"}, " AND p.kind = 'daily'", std::nullopt, "daily", 10},
      {{"absent-tag"}, "", std::nullopt, std::nullopt, 20},
  };
  // The walk is taken where the tag's blocks outnumber the limit eightfold.
  ASSERT_GE(rows("SELECT 1 FROM refs WHERE kind = 'tag' AND target = ?", "graph").size(), 8u * 31u);
  for (const Case& c : cases) {
    UnifiedSearchQuery query;
    query.tags = c.tags;
    query.kind = c.kind;
    query.page_kind = c.page_kind;
    query.limit = c.limit;
    auto result = search_unified(*index_, query);
    ASSERT_TRUE(result.ok()) << result.error().display();
    std::vector<std::string> ids;
    for (const SearchHit& hit : result->blocks) ids.push_back(hit.block.id);
    const std::string tag = c.tags.front().substr(c.tags.front().find_first_not_of('#'));
    std::vector<std::string> want = rows((plain + c.also + order).c_str(), tag);
    const bool more = want.size() > c.limit;
    if (more) want.resize(c.limit);
    const std::string what = fmt::format("{} {} limit {}", c.tags.front(), c.also, c.limit);
    EXPECT_EQ(ids, want) << what;
    EXPECT_EQ(result->has_more, more) << what;
  }
}

TEST_F(ReadEquivalence, DeadReferencesComeInThePlainStatementsOrder) {
  constexpr char kPlainDeadRefs[] =
      "SELECT b.page_id, b.src_line, b.id, r.target, r.kind, r.raw_text\n"
      "FROM refs r JOIN blocks b ON b.id = r.src_block\n"
      "WHERE r.resolved = 0\n"
      "ORDER BY b.page_id, b.src_line";
  auto conn = index_->connection();
  ASSERT_TRUE(conn.ok());
  auto plain = conn->get().prepare(kPlainDeadRefs);
  ASSERT_TRUE(plain.ok());
  std::vector<std::string> want_order, want_rows;
  while (*plain->step()) {
    const Row row = plain->row();
    want_order.push_back(*row.text(0) + "|" + std::to_string(*row.int64(1)));
    want_rows.push_back(want_order.back() + "|" + *row.text(2) + "|" + *row.text(3) + "|" +
                        *row.text(4) + "|" + *row.text(5));
  }
  auto dead = find_dead_refs(*index_);
  ASSERT_TRUE(dead.ok()) << dead.error().display();
  std::vector<std::string> order, got_rows;
  for (const DeadRef& ref : *dead) {
    order.push_back(ref.src_page + "|" + std::to_string(ref.src_line));
    got_rows.push_back(order.back() + "|" + ref.src_block_id + "|" + ref.target + "|" +
                       std::string(to_text(ref.kind)) + "|" + ref.raw_text);
  }
  ASSERT_GT(want_rows.size(), 1000u);
  // References on one line come in no defined order: the lines must agree
  // one by one, the references as a whole.
  EXPECT_EQ(order, want_order);
  std::sort(want_rows.begin(), want_rows.end());
  std::sort(got_rows.begin(), got_rows.end());
  EXPECT_EQ(got_rows, want_rows);
}

}  // namespace
}  // namespace wiki
