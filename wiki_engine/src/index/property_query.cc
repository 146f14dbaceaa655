/*
 * Finds blocks by their properties in two steps on one connection: a query collects at most 200
 * ids, latest updated_at first, then get_block loads each one in that order.
 */
#include "index/property_query.h"

#include <string>

#include "index/block_filters.h"
#include "index/query_pages.h"
#include "sqlite/collect_rows.h"

namespace wiki {

WikiResult<std::vector<Block>> query_properties(const WikiIndex& index,
                                                const std::vector<PropertyFilter>& filters) {
  // No filters means no blocks, and no connection is taken.
  if (filters.empty()) return std::vector<Block>();
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  BlockConditions where;
  for (const PropertyFilter& filter : filters) where.add_property(filter);
  // The ids are read in full, and their statement released, before the
  // blocks are loaded on the same connection.
  std::vector<std::string> ids;
  {
    WIKI_ASSIGN_OR_RETURN(Statement stmt,
                          conn->prepare("SELECT b.id FROM blocks b " + where.where_clause() +
                                        " ORDER BY b.updated_at DESC LIMIT 200"));
    // The same object wrote the placeholders and now binds their values, so no filter may be added
    // between prepare and bind.
    WIKI_TRY(where.bind(stmt));
    WIKI_ASSIGN_OR_RETURN(ids,
                          collect_readable_rows(
                              stmt, [](const Row& row) { return row.text(0); }, "property query"));
  }
  std::vector<Block> blocks;
  blocks.reserve(ids.size());
  for (const std::string& id : ids) {
    WikiResult<Block> block = get_block(conn.get(), id, false);
    if (!block.ok()) {
      // No transaction spans the two steps, so a block can be deleted after its id was read. It is
      // skipped, and the result is then shorter than the id list; any other error ends the query.
      if (block.error().kind == WikiErrorKind::BlockNotFound) continue;
      return failure(std::move(block).error());
    }
    blocks.push_back(std::move(block).value());
  }
  return blocks;
}

}  // namespace wiki
