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

}  // namespace

WikiResult<void> delete_block_dependents(StatementCache& tx, std::string_view ids_json,
                                         const BlockDependents& held) {
  if (held.refs) WIKI_TRY(tx.run(kDeleteRefs, ids_json));
  if (held.properties) WIKI_TRY(tx.run(kDeleteProperties, ids_json));
  if (held.meta) {
    WIKI_TRY(tx.run(kDeleteMeta, ids_json));
    WIKI_TRY(tx.run(kDeleteHistory, ids_json));
  }
  if (held.children) WIKI_TRY(tx.run(kOrphanChildren, ids_json));
  return {};
}

WikiResult<void> delete_blocks(StatementCache& tx, std::string_view ids_json,
                               const BlockDependents& held) {
  WIKI_TRY(delete_block_dependents(tx, ids_json, held));
  return tx.run(blocks_table::kDeleteByIds, ids_json);
}

}  // namespace wiki
