/*
 * Gathers the wiki's totals with one COUNT query after another on a single pooled connection.
 * collect_stats puts each number straight into its field, and count_rows turns a failed query into
 * an error that ends the whole collection, so partly filled stats are not returned.
 */
#include "wiki_engine/query/wiki_stats.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "store/refs_table.h"
#include "wiki_engine/records/enums.h"

namespace wiki {
namespace {

// The first column of the first row of a COUNT query, narrowed to its low
// 32 bits; `kind` is bound to its one parameter when given.
WikiResult<uint32_t> count_rows(Connection& conn, const char* sql,
                                std::optional<std::string_view> kind = std::nullopt) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  if (kind) WIKI_TRY(stmt.bind(1, *kind));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
  // A COUNT over an empty table still yields a row holding 0, so a missing row is an error and not
  // a zero.
  if (!has_row) return failure(WikiError::sql(std::string("no count from: ") + sql));
  WIKI_ASSIGN_OR_RETURN(int64_t count, stmt.row().int64(0));
  return static_cast<uint32_t>(count);
}

WikiResult<uint32_t> count_pages_of_kind(Connection& conn, PageKind kind) {
  return count_rows(conn, pages_table::kCountOfKind, to_text(kind));
}

}  // namespace

WikiResult<WikiStats> collect_stats(const WikiIndex& index) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection pooled, index.connection());
  // The reference points into the pooled connection, so pooled has to stay in scope until the last
  // count is read.
  Connection& conn = pooled.get();
  WikiStats stats;
  WIKI_ASSIGN_OR_RETURN(stats.pages, count_rows(conn, pages_table::kCount));
  WIKI_ASSIGN_OR_RETURN(stats.blocks, count_rows(conn, blocks_table::kCount));
  WIKI_ASSIGN_OR_RETURN(stats.refs, count_rows(conn, refs_table::kCount));
  WIKI_ASSIGN_OR_RETURN(stats.dead_refs, count_rows(conn, refs_table::kCountUnresolved));
  WIKI_ASSIGN_OR_RETURN(stats.unanchored_pages, count_rows(conn, pages_table::kCountUnanchored));
  // A page's kind is optional in its record, so these five counts need not add up to stats.pages.
  WIKI_ASSIGN_OR_RETURN(stats.daily, count_pages_of_kind(conn, PageKind::Daily));
  WIKI_ASSIGN_OR_RETURN(stats.concepts, count_pages_of_kind(conn, PageKind::Concept));
  WIKI_ASSIGN_OR_RETURN(stats.sources, count_pages_of_kind(conn, PageKind::Source));
  WIKI_ASSIGN_OR_RETURN(stats.generic, count_pages_of_kind(conn, PageKind::Page));
  WIKI_ASSIGN_OR_RETURN(stats.raw, count_pages_of_kind(conn, PageKind::Raw));
  return stats;
}

}  // namespace wiki
