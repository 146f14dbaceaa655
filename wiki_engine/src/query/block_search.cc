#include "wiki_engine/query/block_search.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include <optional>
#include "query/block_filters.h"
#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"
#include "wiki_engine/query/fts_query.h"
#include "wiki_engine/query/search_limits.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/util/debug_quote.h"

namespace wiki {
namespace {

// The ranking reads the full-text tables alone: joining every match to its
// block and page before the cut would read rows the limit then drops.
// Every fts row has its block (the block triggers keep them in step) and
// every block its page (a foreign key), so the cut is the same. wiki_bm25
// is bm25(fts) to the bit, with the row lengths kept between searches,
// and wiki_cjk_bm25 the same of `fts_cjk`. A query with runs of CJK
// characters and other words too reads the ranked matches of each table
// in rowid order, as FTS5 gives them without a sort, and adds up the two
// ranks of the rows in both as it steps the two lists side by side: a
// join would rank the inner table's matches anew for every row of the
// outer one, and holding each side's matches aside to join them writes
// and sorts two temporary tables.
constexpr char kWordsRank[] =
    "SELECT rowid, wiki_bm25(fts) AS score\n"
    "FROM fts\n"
    "WHERE fts MATCH ?";
constexpr char kRunsRank[] =
    "SELECT rowid, wiki_cjk_bm25(fts_cjk) AS score\n"
    "FROM fts_cjk\n"
    "WHERE fts_cjk MATCH ?";
constexpr char kRowidOrder[] = "\nORDER BY rowid";
// The same ranking among the blocks that pass the filters: the candidates
// are cut at the limit only after the filters, so none that match are
// lost to better-ranked ones that do not. The unary "+" keeps the rowid
// test a filter on the matches, not one full-text lookup per block. The
// page is joined only for a page-kind filter: the block ids alone give
// the rowids from their index, without reading the blocks.
constexpr char kFilteredRowsHead[] = " IN (SELECT b.rowid FROM blocks b\n";
constexpr char kJoinPage[] = "JOIN pages p ON p.id = b.page_id\n";
constexpr char kRankTail[] =
    "\nORDER BY score\n"
    "LIMIT ?";
constexpr char kFilterSelect[] =
    "SELECT b.id\n"
    "FROM blocks b\n"
    "JOIN pages p ON p.id = b.page_id\n";
// Blocks updated at the same time come in the order they were written:
// the order of the index on updated_at, so that a walk of that index and
// the sorted set give the same answer.
constexpr char kFilterOrder[] =
    "\nORDER BY b.updated_at DESC, b.rowid\n"
    "LIMIT ?";

// Sorting the blocks a tag holds costs as many steps as it has blocks,
// which grow with the wiki. For a tag held widely, walking every block
// newest first (the index on updated_at is already in the answer's order)
// and testing each stops once the limit is filled, after about
// limit / (share of blocks tagged) steps whatever the wiki's size.
constexpr char kWalkHead[] = "SELECT b.id, ";
constexpr char kWalkTail[] =
    " AS passes\n"
    "FROM blocks b\n"
    "JOIN pages p ON p.id = b.page_id\n"
    "ORDER BY b.updated_at DESC, b.rowid\n"
    "LIMIT ?";
// The references of one tag, counted no further than the second value.
constexpr char kCountTagRefs[] =
    "SELECT COUNT(*) FROM (SELECT 1 FROM refs WHERE target = ? AND +kind = 'tag' LIMIT ?)";
// A tag with fewer references than this many per block asked for is
// sorted whole: that is cheap, and a walk would pass many untagged blocks
// for each tagged one.
constexpr int64_t kWidelyHeldTag = 8;
// The walk reads at most this many blocks per block asked for, so it fills
// the limit when at least one block in this many passes; past that it
// gives way to the sorted set.
constexpr int64_t kWalkBudget = 64;

// One hit with its whole context in one statement: the block row, its
// page's title and kind, the nearest heading before it at the same or a
// smaller depth, its property and reference counts and its verification
// (none without a metadata row).
constexpr char kHitColumns[] =
    "SELECT b.*, p.title AS page_title, p.kind AS page_kind,\n"
    "  (SELECT h.content FROM blocks h\n"
    "   WHERE h.page_id = b.page_id AND h.kind = 'heading' AND h.position < b.position\n"
    "     AND h.depth <= b.depth\n"
    "   ORDER BY h.position DESC LIMIT 1) AS parent_heading,\n"
    "  (SELECT COUNT(*) FROM properties WHERE block_id = b.id) AS props_count,\n"
    "  (SELECT COUNT(*) FROM refs WHERE src_block = b.id) AS refs_count,\n"
    "  (SELECT verification FROM block_meta WHERE block_id = b.id) AS verification\n";
// A full-text row is numbered as its block (`fts` reads its rows from the
// blocks by rowid, `fts_cjk` is the blocks' own index), so the block is
// read by that number without the index's row, which `fts` assembles
// from the blocks and the labels.
constexpr char kFromFullTextRow[] =
    "FROM blocks b\n"
    "JOIN pages p ON p.id = b.page_id\n"
    "WHERE b.rowid = ?";
constexpr char kFromBlockId[] =
    "FROM blocks b\n"
    "JOIN pages p ON p.id = b.page_id\n"
    "WHERE b.id = ?";

const std::string& hit_sql(bool ranked) {
  static const std::string by_fts_row = std::string(kHitColumns) + kFromFullTextRow;
  static const std::string by_block_id = std::string(kHitColumns) + kFromBlockId;
  return ranked ? by_fts_row : by_block_id;
}

// A block chosen by the first statement, before its hit is read: the fts
// rowid of a full-text match with its rank, or the id of a filtered block.
struct Chosen {
  int64_t fts_row = 0;
  std::string block_id;
  double score = 0.0;
};

BlockConditions query_conditions(const SearchQuery& query) {
  BlockConditions where;
  if (query.kind) where.add("b.kind = ?", {std::string(to_text(*query.kind))});
  if (query.page_kind) where.add("p.kind = ?", {*query.page_kind});
  if (query.property) where.add_property(*query.property);
  if (query.tags) {
    for (const std::string& tag : *query.tags) where.add_tag(tag);
  }
  return where;
}

// The matches of one table (`rank`, its statement) with their ranks,
// among the blocks passing `where` when it holds conditions; `joins_page`
// when one of them reads the page.
std::string ranked_matches(const char* rank, const BlockConditions& where, bool joins_page) {
  std::string sql = rank;
  if (!where.empty()) {
    sql += fmt::format(" AND +rowid{}{}{})", kFilteredRowsHead, joins_page ? kJoinPage : "",
                       where.where_clause());
  }
  return sql;
}

WikiResult<Chosen> chosen_from_row(const Row& row) {
  Chosen c;
  WIKI_ASSIGN_OR_RETURN(c.fts_row, row.int64(0));
  // A rank that is no number does not lose the hit.
  WikiResult<double> score = row.real(1);
  c.score = score.ok() ? *score : 0.0;
  return c;
}

// The rows both statements give, each in rowid order, with the sum of
// their two ranks, best first; rows of equal rank in rowid order.
WikiResult<std::vector<Chosen>> ranked_in_both(Statement& runs, Statement& words) {
  std::vector<Chosen> both;
  WIKI_ASSIGN_OR_RETURN(bool run_row, runs.step());
  WIKI_ASSIGN_OR_RETURN(bool word_row, words.step());
  while (run_row && word_row) {
    WIKI_ASSIGN_OR_RETURN(Chosen run, chosen_from_row(runs.row()));
    WIKI_ASSIGN_OR_RETURN(Chosen word, chosen_from_row(words.row()));
    if (run.fts_row <= word.fts_row) {
      WIKI_ASSIGN_OR_RETURN(run_row, runs.step());
    }
    if (word.fts_row <= run.fts_row) {
      WIKI_ASSIGN_OR_RETURN(word_row, words.step());
    }
    if (run.fts_row == word.fts_row) {
      run.score += word.score;
      both.push_back(std::move(run));
    }
  }
  std::stable_sort(both.begin(), both.end(),
                   [](const Chosen& a, const Chosen& b) { return a.score < b.score; });
  return both;
}

// The best `limit` matches of `fts` (split as `match`), among the blocks
// passing `where` when it holds conditions; `joins_page` when one of them
// reads the page. With long runs every match, as their hits are picked
// from the matches after.
WikiResult<std::vector<Chosen>> ranked_rows(Connection& conn, const std::string& fts,
                                            const FullTextMatch& match,
                                            const BlockConditions& where, bool joins_page,
                                            uint32_t limit) {
  const int64_t cut = match.long_runs.empty() ? static_cast<int64_t>(limit) : -1;
  WikiResult<std::vector<Chosen>> chosen = [&]() -> WikiResult<std::vector<Chosen>> {
    if (match.runs && match.words) {
      WIKI_ASSIGN_OR_RETURN(
          Statement runs, conn.prepare(ranked_matches(kRunsRank, where, joins_page) + kRowidOrder));
      WIKI_TRY(runs.bind(1, *match.runs));
      WIKI_TRY(where.bind(runs, 2));
      WIKI_ASSIGN_OR_RETURN(Statement words, conn.prepare(std::string(kWordsRank) + kRowidOrder));
      WIKI_TRY(words.bind(1, *match.words));
      WIKI_ASSIGN_OR_RETURN(std::vector<Chosen> both, ranked_in_both(runs, words));
      if (cut >= 0 && both.size() > static_cast<size_t>(cut)) both.resize(cut);
      return both;
    }
    const bool words = !match.runs;
    WIKI_ASSIGN_OR_RETURN(
        Statement stmt,
        conn.prepare(ranked_matches(words ? kWordsRank : kRunsRank, where, joins_page) +
                     kRankTail));
    WIKI_TRY(stmt.bind(1, words ? *match.words : *match.runs));
    WIKI_ASSIGN_OR_RETURN(int next, where.bind(stmt, 2));
    WIKI_TRY(stmt.bind(next, cut));
    return collect_rows(stmt, chosen_from_row);
  }();
  // FTS5 reports a malformed query only as "syntax error near ...".
  if (!chosen.ok() && chosen.error().kind == WikiErrorKind::Sql) {
    return failure(WikiError::sql(
        fmt::format("full-text query {}: {}", quote_debug(fts), chosen.error().message)));
  }
  return chosen;
}

WikiResult<bool> widely_held(Connection& conn, const std::string& tag, uint32_t limit) {
  const int64_t enough = kWidelyHeldTag * limit;
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kCountTagRefs));
  WIKI_TRY(stmt.bind_all(tag, enough));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
  if (!has_row) return false;
  WIKI_ASSIGN_OR_RETURN(int64_t count, stmt.row().int64(0));
  return count >= enough;
}

// The first `limit` blocks of the walk that pass `where`; none when the
// budget ran out before the limit was filled.
WikiResult<std::optional<std::vector<Chosen>>> walked_ids(Connection& conn,
                                                          const BlockConditions& where,
                                                          uint32_t limit) {
  const int64_t budget = kWalkBudget * limit;
  WIKI_ASSIGN_OR_RETURN(Statement stmt,
                        conn.prepare(kWalkHead + where.per_block_test() + kWalkTail));
  WIKI_ASSIGN_OR_RETURN(int next, where.bind(stmt));
  WIKI_TRY(stmt.bind(next, budget));
  std::vector<Chosen> chosen;
  int64_t read = 0;
  while (chosen.size() < limit) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    // Every block was read: the passing ones are the whole answer.
    if (!has_row) return read < budget ? std::optional(std::move(chosen)) : std::nullopt;
    ++read;
    WIKI_ASSIGN_OR_RETURN(int64_t passes, stmt.row().int64(1));
    if (!passes) continue;
    Chosen c;
    WIKI_ASSIGN_OR_RETURN(c.block_id, stmt.row().text(0));
    chosen.push_back(std::move(c));
  }
  return std::optional(std::move(chosen));
}

WikiResult<std::vector<Chosen>> filtered_ids(Connection& conn, const SearchQuery& query,
                                             const BlockConditions& where, uint32_t limit) {
  if (query.tags && !query.tags->empty() && limit > 0) {
    WIKI_ASSIGN_OR_RETURN(bool wide, widely_held(conn, query.tags->front(), limit));
    if (wide) {
      WIKI_ASSIGN_OR_RETURN(std::optional<std::vector<Chosen>> walked,
                            walked_ids(conn, where, limit));
      if (walked) return std::move(*walked);
    }
  }
  WIKI_ASSIGN_OR_RETURN(Statement stmt,
                        conn.prepare(kFilterSelect + where.where_clause() + kFilterOrder));
  WIKI_ASSIGN_OR_RETURN(int next, where.bind(stmt));
  WIKI_TRY(stmt.bind(next, static_cast<int64_t>(limit)));
  return collect_rows(stmt, [](const Row& row) -> WikiResult<Chosen> {
    Chosen c;
    WIKI_ASSIGN_OR_RETURN(c.block_id, row.text(0));
    return c;
  });
}

WikiResult<SearchHit> hit_from_row(const Row& row, double score) {
  SearchHit hit;
  WIKI_ASSIGN_OR_RETURN(hit.block, block_from_row(row));
  WIKI_ASSIGN_OR_RETURN(hit.page_title, row.text("page_title"));
  WIKI_ASSIGN_OR_RETURN(hit.page_kind, row.optional_text("page_kind"));
  WIKI_ASSIGN_OR_RETURN(hit.parent_heading, row.optional_text("parent_heading"));
  WIKI_ASSIGN_OR_RETURN(int64_t props, row.int64("props_count"));
  WIKI_ASSIGN_OR_RETURN(int64_t refs, row.int64("refs_count"));
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> verification, row.optional_text("verification"));
  hit.props_count = static_cast<uint32_t>(props);
  hit.refs_count = static_cast<uint32_t>(refs);
  hit.verification = verification.value_or("unreviewed");
  hit.review_risk = hit.verification == "flagged" || hit.verification == "rejected";
  hit.src_line = hit.block.src_line;
  hit.score = score;
  return hit;
}

// The hit of one chosen block; none when the block is gone since it was
// chosen (another connection deleted it between the two reads).
WikiResult<std::optional<SearchHit>> read_hit(StatementCache& statements, const Chosen& chosen,
                                              bool ranked) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(hit_sql(ranked)));
  if (ranked) {
    WIKI_TRY(stmt->bind(1, chosen.fts_row));
  } else {
    WIKI_TRY(stmt->bind(1, chosen.block_id));
  }
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
  if (!has_row) return std::optional<SearchHit>();
  WIKI_ASSIGN_OR_RETURN(SearchHit hit, hit_from_row(stmt->row(), chosen.score));
  return std::optional<SearchHit>(std::move(hit));
}

enum class RankedFilters { kIgnored, kApplied };

WikiResult<std::vector<SearchHit>> read_hits(Connection& conn, const SearchQuery& query,
                                             RankedFilters filters, size_t want,
                                             const KeepHit& keep) {
  const uint32_t limit = block_search_limit(query.limit);
  const bool ranked = query.fts.has_value();
  const BlockConditions where = query_conditions(query);
  const FullTextMatch match = ranked ? split_full_text(*query.fts) : FullTextMatch{};
  // The choice is read in full, and its statement released, before each
  // hit is read on the same connection.
  WIKI_ASSIGN_OR_RETURN(
      std::vector<Chosen> chosen,
      !ranked ? filtered_ids(conn, query, where, limit)
      : filters == RankedFilters::kApplied
          ? ranked_rows(conn, *query.fts, match, where, query.page_kind.has_value(), limit)
          : ranked_rows(conn, *query.fts, match, {}, false, limit));
  StatementCache statements(conn);
  std::vector<SearchHit> hits;
  hits.reserve(std::min({chosen.size(), want, size_t{limit}}));
  for (const Chosen& c : chosen) {
    if (hits.size() >= want || hits.size() >= limit) break;
    WIKI_ASSIGN_OR_RETURN(std::optional<SearchHit> hit, read_hit(statements, c, ranked));
    if (!hit) continue;
    const auto holds = [&](const std::string& run) {
      return hit->block.content.find(run) != std::string::npos;
    };
    if (!std::all_of(match.long_runs.begin(), match.long_runs.end(), holds)) continue;
    WIKI_ASSIGN_OR_RETURN(bool kept, keep(*hit));
    if (kept) hits.push_back(std::move(*hit));
  }
  return hits;
}

}  // namespace

WikiResult<std::vector<SearchHit>> search_blocks(const WikiIndex& index, const SearchQuery& query) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return search_blocks(conn.get(), query);
}

WikiResult<std::vector<SearchHit>> search_blocks(Connection& conn, const SearchQuery& query) {
  return read_hits(conn, query, RankedFilters::kIgnored, SIZE_MAX,
                   [](const SearchHit&) -> WikiResult<bool> { return true; });
}

WikiResult<std::vector<SearchHit>> search_blocks(Connection& conn, const SearchQuery& query,
                                                 size_t want, const KeepHit& keep) {
  return read_hits(conn, query, RankedFilters::kApplied, want, keep);
}

}  // namespace wiki
