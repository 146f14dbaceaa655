/*
 * Reads pages and blocks from the index by id and assembles a full block from the rows of several
 * tables. The overloads that take a WikiIndex hold a pooled connection for the length of the call
 * and pass it to the overload that does the work. Lookups share two helpers, one collecting every
 * row and one taking the first row or none. The public functions decide what "none" means: an
 * error for a page or block, an empty field for metadata, a default for the verification state.
 */
#include "wiki_engine/query/query_pages.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "sqlite/collect_rows.h"
#include "store/block_meta_table.h"
#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "store/properties_table.h"
#include "store/refs_table.h"
#include "wiki_engine/query/tree_depth.h"

namespace wiki {
namespace {

// `sql` prepared with `id` bound to its one parameter.
WikiResult<Statement> prepare_with_id(Connection& conn, const char* sql, std::string_view id) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  WIKI_TRY(stmt.bind(1, id));
  return stmt;
}

// Every row of `sql` with `id` bound; an unreadable row fails the read.
// The statement is released on return.
template <typename Read>
WikiResult<std::vector<RowValue<Read>>> read_rows(Connection& conn, const char* sql,
                                                  std::string_view id, Read read) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, prepare_with_id(conn, sql, id));
  return collect_rows(stmt, read);
}

// The first row of a statement with one bound id; none when it has no row.
template <typename T, typename ReadRow>
WikiResult<std::optional<T>> read_first_row(Connection& conn, const char* sql, std::string_view id,
                                            ReadRow read_row) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, prepare_with_id(conn, sql, id));
  // A failed step returns its error here, so an empty result means only that the query ran and
  // found nothing.
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
  if (!has_row) return std::optional<T>();
  WIKI_ASSIGN_OR_RETURN(T value, read_row(stmt.row()));
  return std::optional<T>(std::move(value));
}

// Columns are read by position, so the statement used with this must select the key first and the
// value second.
WikiResult<std::pair<std::string, std::string>> property_from_row(const Row& row) {
  WIKI_ASSIGN_OR_RETURN(std::string key, row.text(0));
  WIKI_ASSIGN_OR_RETURN(std::string value, row.text(1));
  return std::make_pair(std::move(key), std::move(value));
}

}  // namespace

WikiResult<std::vector<Page>> list_pages(const WikiIndex& index) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return list_pages(conn.get());
}

WikiResult<std::vector<Page>> list_pages(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(pages_table::kSelectAll));
  // One page row that cannot be read fails the whole list.
  return collect_rows(stmt, page_from_row);
}

WikiResult<Page> get_page(const WikiIndex& index, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return get_page(conn.get(), page_id);
}

WikiResult<Page> get_page(Connection& conn, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(
      std::optional<Page> page,
      read_first_row<Page>(conn, pages_table::kSelectById, page_id, page_from_row));
  if (!page) return failure(WikiError::page_not_found(std::string(page_id)));
  return std::move(*page);
}

WikiResult<Block> get_block(const WikiIndex& index, std::string_view block_id,
                            bool include_subtree) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return get_block(conn.get(), block_id, include_subtree);
}

WikiResult<Block> get_block(Connection& conn, std::string_view block_id, bool include_subtree) {
  WIKI_ASSIGN_OR_RETURN(
      std::optional<Block> found,
      read_first_row<Block>(conn, blocks_table::kSelectById, block_id, block_from_row));
  if (!found) return failure(WikiError::block_not_found(std::string(block_id)));
  Block block = std::move(*found);
  // query_properties fills the same three fields for many blocks with batched statements, so a
  // change to what is loaded here has to be made there too.
  WIKI_ASSIGN_OR_RETURN(block.properties, read_rows(conn, properties_table::kSelectByBlock,
                                                    block_id, property_from_row));
  WIKI_ASSIGN_OR_RETURN(block.refs,
                        read_rows(conn, refs_table::kSelectBySource, block_id, ref_from_row));
  WIKI_ASSIGN_OR_RETURN(block.meta,
                        read_first_row<BlockMeta>(conn, block_meta_table::kSelectByBlock, block_id,
                                                  block_meta_from_row));
  // Descendants are built from their block rows alone; the reads of properties, references and
  // metadata above are not repeated for them.
  if (include_subtree) {
    WIKI_ASSIGN_OR_RETURN(block.children, load_block_children(conn, block_id));
  }
  return block;
}

namespace {

// `levels`: how many levels of the subtree lie above these children. The
// recursion is bounded by kMaxTreeDepth, as is the tree it builds.
WikiResult<std::vector<Block>> load_children_below(Connection& conn, std::string_view parent_id,
                                                   std::size_t levels) {
  // The children are read in full, and their statement released, before the
  // recursion prepares statements of its own.
  WIKI_ASSIGN_OR_RETURN(std::vector<Block> children,
                        read_rows(conn, blocks_table::kSelectChildren, parent_id, block_from_row));
  // Tested after the read, so a childless block on the deepest allowed level still passes. With a
  // limit of 3, a block, its children and its grandchildren load, and one great-grandchild fails
  // the whole call. A loop of parent ids ends here as well.
  if (!children.empty() && levels >= kMaxTreeDepth) return failure(too_deep_error());
  // Each block costs one query, leaves included, since only an empty read shows that a block has
  // no children.
  for (Block& child : children) {
    WIKI_ASSIGN_OR_RETURN(child.children, load_children_below(conn, child.id, levels + 1));
  }
  return children;
}

}  // namespace

// The count starts at 1 because the parent itself is the first level. An id with no block gives an
// empty list, not an error.
WikiResult<std::vector<Block>> load_block_children(Connection& conn, std::string_view parent_id) {
  return load_children_below(conn, parent_id, 1);
}

WikiResult<std::string> block_verification(Connection& conn, std::string_view block_id) {
  WIKI_ASSIGN_OR_RETURN(
      std::optional<std::string> stored,
      read_first_row<std::string>(conn, block_meta_table::kSelectVerification, block_id,
                                  [](const Row& row) { return row.text(0); }));
  // The default covers a missing metadata row, and so an unknown block id too; a value that cannot
  // be read is returned as an error.
  return stored.value_or("unreviewed");
}

}  // namespace wiki
