/*
 * Keeps a fixed set of indexes in step with their definitions here by comparing each CREATE text
 * with the one SQLite has stored. A missing index is created and one whose text differs is dropped
 * and built again, so editing a definition is enough to replace it in existing databases.
 */
#include "index/speed_indexes.h"

#include <optional>
#include <string>

#include "index/refs_table.h"
#include "wiki_engine/sqlite/transaction.h"

namespace wiki {
namespace {

struct SpeedIndex {
  const char* name;
  std::string sql;  // as SQLite stores it: no IF NOT EXISTS
};

// The array is built once, on the first call, and ends with a null name; a new index must go
// before that entry or the loops won't reach it.
const SpeedIndex* speed_indexes() {
  static const SpeedIndex indexes[] = {
      {"idx_refs_target_tail", std::string("CREATE INDEX idx_refs_target_tail ON refs(") +
                                   refs_table::kTargetTail + " COLLATE NOCASE) WHERE " +
                                   refs_table::kTargetHasHash},
      {"idx_blocks_updated", "CREATE INDEX idx_blocks_updated ON blocks(updated_at DESC)"},
      {"idx_refs_unresolved",
       "CREATE INDEX idx_refs_unresolved ON refs(resolved) WHERE resolved = 0"},
      {nullptr, ""},
  };
  return indexes;
}

WikiResult<std::optional<std::string>> stored_sql(Connection& conn, const char* name) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt,
                        conn.prepare("SELECT sql FROM sqlite_schema WHERE type = 'index' "
                                     "AND name = ?"));
  WIKI_TRY(stmt.bind(1, name));
  WIKI_ASSIGN_OR_RETURN(bool found, stmt.step());
  if (!found) return std::optional<std::string>();
  WIKI_ASSIGN_OR_RETURN(std::string sql, stmt.row().text(0));
  return std::optional<std::string>(std::move(sql));
}

WikiResult<bool> all_current(Connection& conn) {
  for (const SpeedIndex* index = speed_indexes(); index->name; ++index) {
    WIKI_ASSIGN_OR_RETURN(std::optional<std::string> sql, stored_sql(conn, index->name));
    // The texts must match to the byte, so even a changed space forces a rebuild. A missing index
    // is an empty optional, which never equals a string.
    if (sql != index->sql) return false;
  }
  return true;
}

}  // namespace

WikiResult<void> ensure_speed_indexes(Connection& conn) {
  // Read first: an index already current costs no write lock at open.
  WIKI_ASSIGN_OR_RETURN(bool current, all_current(conn));
  if (current) return {};
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn));
  for (const SpeedIndex* index = speed_indexes(); index->name; ++index) {
    // Read again inside the transaction, since another connection may have built the index after
    // the first check.
    WIKI_ASSIGN_OR_RETURN(std::optional<std::string> sql, stored_sql(conn, index->name));
    if (sql == index->sql) continue;
    // CREATE INDEX fails on a name already in use, so the outdated index has to go first.
    if (sql) WIKI_TRY(conn.exec(std::string("DROP INDEX ") + index->name));
    WIKI_TRY(conn.exec(index->sql));
  }
  return tx.commit();
}

}  // namespace wiki
