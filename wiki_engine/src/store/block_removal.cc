#include "store/block_removal.h"

#include "store/blocks_table.h"

namespace wiki {
namespace {

constexpr char kDeleteRefs[] =
    "DELETE FROM refs WHERE src_block IN (SELECT value FROM json_each(?1))";
constexpr char kDeleteProperties[] =
    "DELETE FROM properties WHERE block_id IN (SELECT value FROM json_each(?1))";
constexpr char kDeleteMeta[] =
    "DELETE FROM block_meta WHERE block_id IN (SELECT value FROM json_each(?1))";
constexpr char kDeleteHistory[] =
    "DELETE FROM review_history WHERE block_id IN (SELECT value FROM json_each(?1))";
constexpr char kOrphanChildren[] =
    "UPDATE blocks SET parent_id = NULL WHERE parent_id IN (SELECT value FROM json_each(?1))";

WikiResult<void> run(StatementCache& tx, const char* sql, std::string_view ids_json) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(sql));
  WIKI_TRY(stmt->bind(1, ids_json));
  return stmt->run();
}

}  // namespace

WikiResult<void> delete_blocks(StatementCache& tx, std::string_view ids_json,
                               const BlockDependents& held) {
  if (held.refs) WIKI_TRY(run(tx, kDeleteRefs, ids_json));
  if (held.properties) WIKI_TRY(run(tx, kDeleteProperties, ids_json));
  if (held.meta) {
    WIKI_TRY(run(tx, kDeleteMeta, ids_json));
    WIKI_TRY(run(tx, kDeleteHistory, ids_json));
  }
  if (held.children) WIKI_TRY(run(tx, kOrphanChildren, ids_json));
  return run(tx, blocks_table::kDeleteByIds, ids_json);
}

}  // namespace wiki
