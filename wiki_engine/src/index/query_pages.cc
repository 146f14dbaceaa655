/*
 * Loads pages and blocks from the index tables into records. The overloads that take a WikiIndex
 * borrow a pooled connection for the call and pass it to the Connection overloads, which callers
 * already holding a connection use directly. Those run fixed statements through two helpers, one
 * for all rows and one for the first, and turn a missing page or block into a not-found error. A
 * block is put together from several queries, with its subtree added on request.
 */
#include "index/query_pages.h"

#include <optional>
#include <utility>

#include "wiki_engine/records/rows.h"

namespace wiki {
namespace {

constexpr char kListPages[] = "SELECT * FROM pages ORDER BY id";
constexpr char kPageById[] = "SELECT * FROM pages WHERE id = ?";
constexpr char kBlockById[] = "SELECT * FROM blocks WHERE id = ?";
// Properties have no position column in this query; rowid order stands in for one and keeps the
// result stable between calls.
constexpr char kBlockProperties[] =
    "SELECT key, value FROM properties WHERE block_id = ? ORDER BY rowid";
// The reference rows' own ids keep the order in which indexing found them.
constexpr char kBlockRefs[] = "SELECT * FROM refs WHERE src_block = ? ORDER BY id";
constexpr char kBlockMeta[] = "SELECT * FROM block_meta WHERE block_id = ?";
constexpr char kChildBlocks[] = "SELECT * FROM blocks WHERE parent_id = ? ORDER BY position";
constexpr char kVerification[] = "SELECT verification FROM block_meta WHERE block_id = ?";

// Every row of a statement with one bound id, read by `read_row`.
template <typename T, typename ReadRow>
WikiResult<std::vector<T>> read_rows(Connection& conn, const char* sql, std::string_view id,
                                     ReadRow read_row) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  WIKI_TRY(stmt.bind(1, id));
  std::vector<T> out;
  for (;;) {
    // Errors from step or from read_row leave at once, so a caller gets every row or an error,
    // never a partial list.
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) return out;
    WIKI_ASSIGN_OR_RETURN(T value, read_row(stmt.row()));
    out.push_back(std::move(value));
  }
}

// The first row of a statement with one bound id; none when it has no row.
template <typename T, typename ReadRow>
WikiResult<std::optional<T>> read_first_row(Connection& conn, const char* sql, std::string_view id,
                                            ReadRow read_row) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  WIKI_TRY(stmt.bind(1, id));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
  // No row is a normal result here, not an error; the callers decide whether it means not found,
  // no metadata or a default.
  if (!has_row) return std::optional<T>();
  WIKI_ASSIGN_OR_RETURN(T value, read_row(stmt.row()));
  return std::optional<T>(std::move(value));
}

WikiResult<std::pair<std::string, std::string>> property_from_row(const Row& row) {
  WIKI_ASSIGN_OR_RETURN(std::string key, row.text(0));
  WIKI_ASSIGN_OR_RETURN(std::string value, row.text(1));
  return std::make_pair(std::move(key), std::move(value));
}

}  // namespace

WikiResult<std::vector<Page>> list_pages(const WikiIndex& index) {
  // The connection must outlive the statements prepared on it, so it is held here until the inner
  // call has returned its copied records.
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return list_pages(conn.get());
}

WikiResult<std::vector<Page>> list_pages(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kListPages));
  std::vector<Page> pages;
  for (;;) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) return pages;
    WIKI_ASSIGN_OR_RETURN(Page page, page_from_row(stmt.row()));
    pages.push_back(std::move(page));
  }
}

WikiResult<Page> get_page(const WikiIndex& index, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return get_page(conn.get(), page_id);
}

WikiResult<Page> get_page(Connection& conn, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(std::optional<Page> page,
                        read_first_row<Page>(conn, kPageById, page_id, page_from_row));
  if (!page) return failure(WikiError::page_not_found(std::string(page_id)));
  return std::move(*page);
}

WikiResult<Block> get_block(const WikiIndex& index, std::string_view block_id,
                            bool include_subtree) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return get_block(conn.get(), block_id, include_subtree);
}

WikiResult<Block> get_block(Connection& conn, std::string_view block_id, bool include_subtree) {
  // The block row is read first, so an unknown id fails before any of the detail queries run.
  WIKI_ASSIGN_OR_RETURN(std::optional<Block> found,
                        read_first_row<Block>(conn, kBlockById, block_id, block_from_row));
  if (!found) return failure(WikiError::block_not_found(std::string(block_id)));
  Block block = std::move(*found);
  // The extra parentheses keep the comma between the two pair types from being read as a macro
  // argument separator.
  WIKI_ASSIGN_OR_RETURN(block.properties,
                        (read_rows<std::pair<std::string, std::string>>(
                            conn, kBlockProperties, block_id, property_from_row)));
  WIKI_ASSIGN_OR_RETURN(block.refs, read_rows<Ref>(conn, kBlockRefs, block_id, ref_from_row));
  // Stays empty for a block without a block_meta row, which is how a caller can tell it from one
  // with stored metadata.
  WIKI_ASSIGN_OR_RETURN(block.meta,
                        read_first_row<BlockMeta>(conn, kBlockMeta, block_id, block_meta_from_row));
  if (include_subtree) {
    // Properties, refs and meta are queried for the requested block alone; blocks below it get
    // only what block_from_row and their own children supply.
    WIKI_ASSIGN_OR_RETURN(block.children, load_block_children(conn, block_id));
  }
  return block;
}

WikiResult<std::vector<Block>> load_block_children(Connection& conn, std::string_view parent_id) {
  // The children are read in full, and their statement released, before the
  // recursion prepares statements of its own.
  WIKI_ASSIGN_OR_RETURN(std::vector<Block> children,
                        read_rows<Block>(conn, kChildBlocks, parent_id, block_from_row));
  for (Block& child : children) {
    // Goes depth first with one query per block: a parent with two leaf children takes three, one
    // for itself and one for each leaf. A leaf returns an empty vector, which ends the recursion.
    // The view of child.id stays valid because the vector isn't resized during the loop.
    WIKI_ASSIGN_OR_RETURN(child.children, load_block_children(conn, child.id));
  }
  return children;
}

WikiResult<std::string> block_verification(Connection& conn, std::string_view block_id) {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> stored,
                        read_first_row<std::string>(conn, kVerification, block_id,
                                                    [](const Row& row) { return row.text(0); }));
  // A block with no block_meta row counts as "unreviewed", and so does an id that matches no
  // block, since the blocks table isn't consulted.
  return stored.value_or("unreviewed");
}

}  // namespace wiki
