/*
 * Lists the references that point at a target, each with the block that holds it and the title of
 * that block's page. The query is prepared, the target is bound to the shared match condition, and
 * each row is turned into a Backlink, in order of reference id. A block with two matching
 * references therefore appears twice.
 */
#include "wiki_engine/query/backlinks.h"

#include <string>

#include "indexer/target_suffix.h"
#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"
#include "wiki_engine/records/enums.h"

namespace wiki {
namespace {

// The reference's own kind and text are renamed so that "kind" is the
// block's column for block_from_row.
const std::string& backlinks_sql() {
  static const std::string sql =
      "SELECT r.kind AS r_kind, r.raw_text AS r_raw, b.*, p.title AS page_title\n"
      "FROM refs r\n"
      "JOIN blocks b ON b.id = r.src_block\n"
      "JOIN pages p ON p.id = b.page_id\n"
      "WHERE " +
      target_or_suffix_condition() + "\nORDER BY r.id";
  return sql;
}

WikiResult<Backlink> backlink_from_row(const Row& row) {
  WIKI_ASSIGN_OR_RETURN(std::string kind, row.text("r_kind"));
  WIKI_ASSIGN_OR_RETURN(std::string raw_text, row.text("r_raw"));
  WIKI_ASSIGN_OR_RETURN(Block block, block_from_row(row));
  WIKI_ASSIGN_OR_RETURN(std::string page_title, row.text("page_title"));
  // A kind that parse_ref_kind does not recognize is reported as BlockRef instead of failing the
  // listing.
  return Backlink{std::move(block), std::move(page_title),
                  parse_ref_kind(kind).value_or(RefKind::BlockRef), std::move(raw_text)};
}

}  // namespace

WikiResult<std::vector<Backlink>> list_backlinks(const WikiIndex& index, std::string_view target) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  // The pooled connection stays held until the rows are collected.
  return list_backlinks(conn.get(), target);
}

WikiResult<std::vector<Backlink>> list_backlinks(Connection& conn, std::string_view target) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(backlinks_sql()));
  // Has to match the placeholders that target_or_suffix_condition() put into the SQL.
  WIKI_TRY(bind_target_or_suffix(stmt, target));
  return collect_rows(stmt, backlink_from_row);
}

}  // namespace wiki
