#include "wiki_engine/query/property_query.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "query/block_filters.h"
#include "sqlite/collect_rows.h"
#include "store/block_meta_table.h"
#include "store/blocks_table.h"
#include "store/refs_table.h"
#include "wiki_engine/json/writer.h"

namespace wiki {
namespace {

// The properties, references and metadata of every listed block, each read
// by one statement for the whole list (the ids as one JSON array) in the
// order get_block reads them for one block.
constexpr char kPropertiesOf[] =
    "SELECT block_id, key, value FROM properties\n"
    "WHERE block_id IN (SELECT value FROM json_each(?)) ORDER BY rowid";
constexpr char kRefsOf[] =
    "SELECT * FROM refs WHERE src_block IN (SELECT value FROM json_each(?)) ORDER BY id";
constexpr char kMetaOf[] =
    "SELECT * FROM block_meta WHERE block_id IN (SELECT value FROM json_each(?))";

// A read transaction: the listing and the loads see one state of the
// index, so no block is listed and then found gone or half loaded.
class ReadSnapshot {
 public:
  static WikiResult<ReadSnapshot> begin(Connection& conn) {
    WIKI_TRY(conn.exec("BEGIN"));
    return ReadSnapshot(&conn);
  }
  ReadSnapshot(ReadSnapshot&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
  ReadSnapshot& operator=(ReadSnapshot&&) = delete;
  ~ReadSnapshot() {
    if (conn_ && conn_->in_transaction()) (void)conn_->exec("COMMIT");
  }

 private:
  explicit ReadSnapshot(Connection* conn) : conn_(conn) {}
  Connection* conn_;
};

WikiResult<std::vector<Block>> listed_blocks(Connection& conn,
                                             const std::vector<PropertyFilter>& filters) {
  BlockConditions where;
  for (const PropertyFilter& filter : filters) where.add_property(filter);
  WIKI_ASSIGN_OR_RETURN(Statement stmt,
                        conn.prepare("SELECT b.* FROM blocks b " + where.where_clause() +
                                     " ORDER BY b.updated_at DESC LIMIT 200"));
  WIKI_TRY(where.bind(stmt));
  return collect_readable_rows(stmt, block_from_row, "property query");
}

// Every row of `sql` for the listed ids, each handed to `take` with the
// block it belongs to; an unreadable row fails the load.
template <typename Take>
WikiResult<void> load_rows(Connection& conn, const char* sql, const std::string& ids,
                           std::unordered_map<std::string_view, Block*>& by_id,
                           const char* id_column, Take take) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  WIKI_TRY(stmt.bind(1, ids));
  while (true) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) return {};
    const Row row = stmt.row();
    WIKI_ASSIGN_OR_RETURN(std::string id, row.text(id_column));
    auto it = by_id.find(id);
    if (it != by_id.end()) WIKI_TRY(take(row, *it->second));
  }
}

}  // namespace

WikiResult<std::vector<Block>> query_properties(const WikiIndex& index,
                                                const std::vector<PropertyFilter>& filters) {
  if (filters.empty()) return std::vector<Block>();
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(ReadSnapshot snapshot, ReadSnapshot::begin(conn.get()));
  WIKI_ASSIGN_OR_RETURN(std::vector<Block> blocks, listed_blocks(conn.get(), filters));
  if (blocks.empty()) return blocks;
  std::unordered_map<std::string_view, Block*> by_id;
  std::vector<std::string> id_list;
  for (Block& block : blocks) {
    by_id.emplace(block.id, &block);
    id_list.push_back(block.id);
  }
  const std::string ids = json_text_array(id_list);
  WIKI_TRY(load_rows(conn.get(), kPropertiesOf, ids, by_id, "block_id",
                     [](const Row& row, Block& block) -> WikiResult<void> {
                       WIKI_ASSIGN_OR_RETURN(std::string key, row.text("key"));
                       WIKI_ASSIGN_OR_RETURN(std::string value, row.text("value"));
                       block.properties.emplace_back(std::move(key), std::move(value));
                       return {};
                     }));
  WIKI_TRY(load_rows(conn.get(), kRefsOf, ids, by_id, "src_block",
                     [](const Row& row, Block& block) -> WikiResult<void> {
                       WIKI_ASSIGN_OR_RETURN(Ref ref, ref_from_row(row));
                       block.refs.push_back(std::move(ref));
                       return {};
                     }));
  WIKI_TRY(load_rows(conn.get(), kMetaOf, ids, by_id, "block_id",
                     [](const Row& row, Block& block) -> WikiResult<void> {
                       WIKI_ASSIGN_OR_RETURN(block.meta, block_meta_from_row(row));
                       return {};
                     }));
  return blocks;
}

}  // namespace wiki
