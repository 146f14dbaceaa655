/*
 * Finds blocks by full-text query or by filters and turns each into a SearchHit. search_blocks
 * picks one of the two queries, and both deliver FoundBlock rows through found_from_row. Once all
 * rows are in memory, search_hit_context runs further queries for each block on the same
 * connection, through one shared statement cache. The hits keep the order of the rows, and the
 * first error ends the whole search.
 */
#include "index/block_search.h"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "index/block_filters.h"
#include "index/blocks_table.h"
#include "index/properties_table.h"
#include "index/query_pages.h"
#include "index/refs_table.h"
#include "sqlite/collect_rows.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/util/debug_quote.h"

namespace wiki {
namespace {

constexpr uint32_t kDefaultLimit = 50;

// bm25 gives better matches smaller values, so ascending order puts the best first. The inner
// joins drop a full-text row whose block or page is gone.
constexpr char kFullTextSearch[] =
    "SELECT b.*, p.title AS page_title, p.kind AS page_kind, bm25(fts) AS score\n"
    "FROM fts\n"
    "JOIN blocks b ON b.id = fts.block_id\n"
    "JOIN pages  p ON p.id = b.page_id\n"
    "WHERE fts MATCH ?\n"
    "ORDER BY score\n"
    "LIMIT ?";
// Joined with the where clause and kFilterOrder into one statement; the line breaks at their edges
// keep the parts separate. It selects no score column, unlike the full-text query.
constexpr char kFilterSelect[] =
    "SELECT b.*, p.title AS page_title, p.kind AS page_kind\n"
    "FROM blocks b\n"
    "JOIN pages p ON p.id = b.page_id\n";
constexpr char kFilterOrder[] =
    "\nORDER BY b.updated_at DESC\n"
    "LIMIT ?";

// One result row, held until its statement is done and the context can be read.
struct FoundBlock {
  Block block;
  std::string page_title;
  std::optional<std::string> page_kind;
  double score = 0.0;
};

// `ranked` tells whether the row has a score column; filter rows have none and keep a score of
// 0.0.
WikiResult<FoundBlock> found_from_row(const Row& row, bool ranked) {
  FoundBlock found;
  WIKI_ASSIGN_OR_RETURN(found.block, block_from_row(row));
  WIKI_ASSIGN_OR_RETURN(found.page_title, row.text("page_title"));
  if (ranked) {
    // A rank that is no number does not lose the hit.
    WikiResult<double> score = row.real("score");
    found.score = score.ok() ? *score : 0.0;
  }
  WIKI_ASSIGN_OR_RETURN(found.page_kind, row.optional_text("page_kind"));
  return found;
}

WikiResult<std::vector<FoundBlock>> full_text_blocks(Connection& conn, const std::string& fts,
                                                     uint32_t limit) {
  // The macros return early on an error. Inside the lambda that return ends up in `found`, so the
  // error can still be given the query text below.
  WikiResult<std::vector<FoundBlock>> found = [&]() -> WikiResult<std::vector<FoundBlock>> {
    WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kFullTextSearch));
    WIKI_TRY(stmt.bind_all(fts, static_cast<int64_t>(limit)));
    return collect_rows(stmt, [](const Row& row) { return found_from_row(row, true); });
  }();
  // FTS5 reports a malformed query only as "syntax error near ...".
  if (!found.ok() && found.error().kind == WikiErrorKind::Sql) {
    // Only errors of the Sql kind are reworded; others are passed on unchanged.
    return failure(WikiError::sql(
        fmt::format("full-text query {}: {}", quote_debug(fts), found.error().message)));
  }
  return found;
}

WikiResult<std::vector<FoundBlock>> filtered_blocks(Connection& conn, const SearchQuery& query,
                                                    uint32_t limit) {
  // Unset filters add no condition, and neither does an empty tag list. Each tag adds a condition
  // of its own, so a block has to meet all of them.
  BlockConditions where;
  if (query.kind) where.add("b.kind = ?", {std::string(to_text(*query.kind))});
  if (query.page_kind) where.add("p.kind = ?", {*query.page_kind});
  if (query.property) where.add_property(*query.property);
  if (query.tags) {
    for (const std::string& tag : *query.tags) where.add_tag(tag);
  }
  WIKI_ASSIGN_OR_RETURN(Statement stmt,
                        conn.prepare(kFilterSelect + where.where_clause() + kFilterOrder));
  WIKI_ASSIGN_OR_RETURN(int next, where.bind(stmt));
  // LIMIT is the last parameter, and its number depends on the filters: with just a kind and a
  // page kind, those take 1 and 2 and the limit is 3.
  WIKI_TRY(stmt.bind(next, static_cast<int64_t>(limit)));
  return collect_rows(stmt, [](const Row& row) { return found_from_row(row, false); });
}

WikiResult<uint32_t> count_for(StatementCache& statements, const char* sql, std::string_view id) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(sql));
  WIKI_TRY(stmt->bind(1, id));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
  // A missing row is reported as an error and not taken as a count of zero.
  if (!has_row) return failure(WikiError::sql("no count row"));
  WIKI_ASSIGN_OR_RETURN(int64_t count, stmt->row().int64(0));
  return static_cast<uint32_t>(count);
}

}  // namespace

WikiResult<std::vector<SearchHit>> search_blocks(const WikiIndex& index, const SearchQuery& query) {
  // The pooled connection is held until the search on it has returned, since the cache and
  // statements there depend on it.
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return search_blocks(conn.get(), query);
}

WikiResult<std::vector<SearchHit>> search_blocks(Connection& conn, const SearchQuery& query) {
  // Only an unset limit becomes 50; a limit of 0 reaches SQL as LIMIT 0 and gives no rows.
  const uint32_t limit = query.limit.value_or(kDefaultLimit);
  // The rows are read in full, and their statement released, before the
  // context of each hit is read on the same connection.
  WIKI_ASSIGN_OR_RETURN(
      std::vector<FoundBlock> found,
      query.fts ? full_text_blocks(conn, *query.fts, limit) : filtered_blocks(conn, query, limit));
  // Shared by all hits, so the context queries can be reused from one block to the next and not
  // prepared afresh for each.
  StatementCache statements(conn);
  std::vector<SearchHit> hits;
  hits.reserve(found.size());
  for (FoundBlock& f : found) {
    // Moves the strings and the block out of `f`, which must not be read again after this call.
    WIKI_ASSIGN_OR_RETURN(
        SearchHit hit, search_hit_context(statements, std::move(f.block), std::move(f.page_title),
                                          std::move(f.page_kind), f.score));
    hits.push_back(std::move(hit));
  }
  return hits;
}

WikiResult<SearchHit> search_hit_context(StatementCache& statements, Block block,
                                         std::string page_title,
                                         std::optional<std::string> page_kind, double score) {
  SearchHit hit;
  {
    WIKI_ASSIGN_OR_RETURN(Statement * heading, statements.get(blocks_table::kSelectHeadingAbove));
    // Page, position and depth of the block are what the query needs to find the nearest heading
    // above it.
    WIKI_TRY(heading->bind_all(block.page_id, static_cast<int64_t>(block.position),
                               static_cast<int64_t>(block.depth)));
    WIKI_ASSIGN_OR_RETURN(bool has_heading, heading->step());
    // A block with no such heading is no error; parent_heading keeps its initial value.
    if (has_heading) {
      WIKI_ASSIGN_OR_RETURN(std::string content, heading->row().text(0));
      hit.parent_heading = std::move(content);
    }
  }
  WIKI_ASSIGN_OR_RETURN(hit.props_count,
                        count_for(statements, properties_table::kCountByBlock, block.id));
  WIKI_ASSIGN_OR_RETURN(hit.refs_count,
                        count_for(statements, refs_table::kCountBySource, block.id));
  WIKI_ASSIGN_OR_RETURN(hit.verification, block_verification(statements.connection(), block.id));
  // Derived from the verification just read: "flagged" and "rejected" set it, any other state
  // leaves it false.
  hit.review_risk = hit.verification == "flagged" || hit.verification == "rejected";
  hit.src_line = block.src_line;
  // The block is moved only now, because the queries above use its id, page and position and the
  // line before copies its src_line.
  hit.block = std::move(block);
  hit.page_title = std::move(page_title);
  hit.page_kind = std::move(page_kind);
  hit.score = score;
  return hit;
}

}  // namespace wiki
