/*
 * Compares the text SQLite has stored for each wanted index with the text wanted here, then drops
 * and creates again those that differ. The check runs twice, first outside a transaction to
 * collect the stale ones and then inside it, before each is touched. As the stored text serves as
 * the version mark, changing a statement here, even in its spacing, rebuilds that index at the
 * next call.
 */
#include "store/speed_indexes.h"

#include <optional>
#include <string>
#include <vector>

#include "store/refs_table.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/store/schema.h"

namespace wiki {
namespace {

struct SpeedIndex {
  const char* name;
  std::string sql;  // as SQLite stores it: no IF NOT EXISTS
};

const std::vector<SpeedIndex>& speed_indexes() {
  static const std::vector<SpeedIndex> indexes = {
      {"idx_refs_target_tail", std::string("CREATE INDEX idx_refs_target_tail ON refs(") +
                                   refs_table::kTargetTail + " COLLATE NOCASE) WHERE " +
                                   refs_table::kTargetHasHash},
      {"idx_blocks_updated", "CREATE INDEX idx_blocks_updated ON blocks(updated_at DESC)"},
      {"idx_refs_unresolved",
       "CREATE INDEX idx_refs_unresolved ON refs(resolved) WHERE resolved = 0"},
  };
  return indexes;
}

WikiResult<bool> is_current(Connection& conn, const SpeedIndex& index) {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> sql,
                        stored_schema_sql(conn, "index", index.name));
  // A missing index gives an empty optional, which equals no string and so counts as stale.
  return sql == index.sql;
}

}  // namespace

WikiResult<void> ensure_speed_indexes(Connection& conn) {
  // Read first: indexes already current cost no write lock at open.
  std::vector<const SpeedIndex*> stale;
  for (const SpeedIndex& index : speed_indexes()) {
    WIKI_ASSIGN_OR_RETURN(bool current, is_current(conn, index));
    if (!current) stale.push_back(&index);
  }
  if (stale.empty()) return {};
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn));
  for (const SpeedIndex* index : stale) {
    // Another process may have made it current meanwhile.
    WIKI_ASSIGN_OR_RETURN(bool current, is_current(conn, *index));
    if (current) continue;
    // The drop must come first: the CREATE has no IF NOT EXISTS and would fail on an older form of
    // the same name.
    WIKI_TRY(conn.exec(std::string("DROP INDEX IF EXISTS ") + index->name));
    WIKI_TRY(conn.exec(index->sql));
  }
  return tx.commit();
}

}  // namespace wiki
