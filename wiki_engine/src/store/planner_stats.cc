#include "wiki_engine/store/planner_stats.h"

#include "wiki_engine/sqlite/transaction.h"

namespace wiki {
namespace {

constexpr char kHasStats[] =
    "SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_stat1' "
    "AND EXISTS (SELECT 1 FROM sqlite_stat1 WHERE idx = 'idx_refs_kind')";
// A million rows, each kind value matching a sixth of them.
constexpr char kWriteStats[] =
    "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES ('refs', 'idx_refs_kind', '1000000 166667')";

}  // namespace

WikiResult<void> ensure_planner_stats(Connection& conn) {
  {
    // Preparing the check fails while sqlite_stat1 does not exist.
    auto check = conn.prepare(kHasStats);
    if (check.ok()) {
      WIKI_ASSIGN_OR_RETURN(bool present, check->step());
      if (present) return {};
    }
  }
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn));
  // Creates the statistics table when missing; loads it on this connection.
  WIKI_TRY(conn.exec("ANALYZE sqlite_schema"));
  WIKI_TRY(conn.exec(kWriteStats));
  WIKI_TRY(tx.commit());
  return conn.exec("ANALYZE sqlite_schema");
}

}  // namespace wiki
