/*
 * Empties the derived tables for a full rebuild and, once the caller has filled them, builds their
 * indexes, search rows and triggers in one go. begin_bulk_load copies the index definitions and
 * planner statistics out of the schema into a BulkLoad before dropping them, and finish replays
 * those copies. The BulkLoad is then the sole record of what was dropped, so finish has to run
 * before the transaction commits. A ForeignKeysOff must enclose that transaction; begin_bulk_load
 * refuses to start while the checks are on.
 */
#include "index/bulk_load.h"

#include <algorithm>

#include "index/block_meta_table.h"
#include "index/blocks_table.h"
#include "index/fts_rows.h"
#include "index/pages_table.h"
#include "index/properties_table.h"
#include "index/refs_table.h"
#include "index/review_history_table.h"
#include "sqlite/collect_rows.h"
#include "wiki_engine/index/resolve.h"

namespace wiki {
namespace {

// Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE constraints have a null sql and
// cannot be dropped, so they are left out here and stay in place during the load.
constexpr char kDerivedIndexes[] =
    "SELECT name, tbl_name, sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL "
    "AND tbl_name IN ('pages', 'blocks', 'refs', 'properties') ORDER BY rowid";
// sqlite_stat1 exists only once ANALYZE has run, and preparing kStats without it would fail.
constexpr char kHasStats[] =
    "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'sqlite_stat1'";
// Rows with a null idx belong to a table rather than an index, so dropping indexes does not remove
// them.
constexpr char kStats[] = "SELECT tbl, idx, stat FROM sqlite_stat1 WHERE idx IS NOT NULL";
constexpr char kWriteStat[] = "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES (?, ?, ?)";
constexpr char kFtsSchema[] = "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'fts'";
// Without triggers or foreign key checks each of these empties its table at
// once instead of row by row.
constexpr const char* kEmptyTables[] = {
    refs_table::kDeleteAll,       properties_table::kDeleteAll, review_history_table::kDeleteAll,
    block_meta_table::kDeleteAll, blocks_table::kDeleteAll,     pages_table::kDeleteAll};

WikiResult<bool> has_row(Connection& conn, const char* sql) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  return stmt.step();
}

WikiResult<SetAsideIndex> index_from_row(const Row& row) {
  SetAsideIndex index;
  WIKI_ASSIGN_OR_RETURN(index.name, row.text(0));
  WIKI_ASSIGN_OR_RETURN(index.table, row.text(1));
  WIKI_ASSIGN_OR_RETURN(index.sql, row.text(2));
  return index;
}

WikiResult<SetAsideStat> stat_from_row(const Row& row) {
  SetAsideStat stat;
  WIKI_ASSIGN_OR_RETURN(stat.table, row.text(0));
  WIKI_ASSIGN_OR_RETURN(stat.index, row.text(1));
  WIKI_ASSIGN_OR_RETURN(stat.stat, row.text(2));
  return stat;
}

WikiResult<std::vector<SetAsideIndex>> read_indexes(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kDerivedIndexes));
  return collect_rows(stmt, index_from_row);
}

// The statistics rows of the given indexes; dropping an index drops them.
WikiResult<std::vector<SetAsideStat>> read_stats(Connection& conn,
                                                 const std::vector<SetAsideIndex>& indexes) {
  WIKI_ASSIGN_OR_RETURN(bool present, has_row(conn, kHasStats));
  if (!present) return std::vector<SetAsideStat>();
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kStats));
  WIKI_ASSIGN_OR_RETURN(std::vector<SetAsideStat> stats, collect_rows(stmt, stat_from_row));
  // Indexes that stay in place keep their statistics; writing those back in finish would leave two
  // rows for one index.
  std::erase_if(stats, [&](const SetAsideStat& stat) {
    return std::none_of(indexes.begin(), indexes.end(),
                        [&](const SetAsideIndex& i) { return i.name == stat.index; });
  });
  return stats;
}

// Dropping the full-text table and creating it anew empties it in one step;
// a DELETE reads every row back to remove its terms.
WikiResult<void> recreate_fts_table(Connection& conn) {
  // Filled in an inner block so that the schema query is gone before DROP TABLE, which SQLite
  // refuses while a statement on the connection is still reading.
  std::string sql;
  {
    WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kFtsSchema));
    WIKI_ASSIGN_OR_RETURN(bool row, stmt.step());
    if (!row) return failure(WikiError::sql("no fts table"));
    WIKI_ASSIGN_OR_RETURN(sql, stmt.row().text(0));
  }
  WIKI_TRY(conn.exec("DROP TABLE fts"));
  return conn.exec(sql);
}

WikiResult<bool> foreign_keys_on(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare("PRAGMA foreign_keys"));
  WIKI_ASSIGN_OR_RETURN(bool row, stmt.step());
  // SQLite built without foreign key support returns no row here, which counts as off.
  if (!row) return false;
  WIKI_ASSIGN_OR_RETURN(int64_t on, stmt.row().int64(0));
  return on != 0;
}

}  // namespace

ForeignKeysOff::ForeignKeysOff(Connection& conn) : conn_(conn) {
  if (conn_.in_transaction()) {
    status_ = failure(WikiError::sql("foreign keys cannot be switched inside a transaction"));
    return;
  }
  status_ = conn_.exec("PRAGMA foreign_keys = OFF");
}

ForeignKeysOff::~ForeignKeysOff() {
  // Every index connection runs with the checks on.
  if (status_.ok()) (void)conn_.exec("PRAGMA foreign_keys = ON");
}

WikiResult<BulkLoad> begin_bulk_load(Connection& conn) {
  if (!conn.in_transaction()) return failure(WikiError::sql("bulk load outside a transaction"));
  WIKI_ASSIGN_OR_RETURN(bool checked, foreign_keys_on(conn));
  if (checked) return failure(WikiError::sql("bulk load with foreign keys on"));

  BulkLoad load;
  // Both reads come before the first DROP INDEX, which removes the definition and the statistics
  // alike.
  WIKI_ASSIGN_OR_RETURN(load.indexes_, read_indexes(conn));
  WIKI_ASSIGN_OR_RETURN(load.stats_, read_stats(conn, load.indexes_));
  // The triggers go first: left in place, they would fire for the blocks deleted below and for
  // those the caller inserts.
  WIKI_TRY(drop_fts_triggers(conn));
  WIKI_TRY(recreate_fts_table(conn));
  for (const SetAsideIndex& index : load.indexes_) {
    WIKI_TRY(conn.exec("DROP INDEX \"" + index.name + "\""));
  }
  for (const char* sql : kEmptyTables) WIKI_TRY(conn.exec(sql));
  return load;
}

WikiResult<void> BulkLoad::finish(Connection& conn) const {
  // Creates the indexes of refs when the argument is true, those of the other tables when it is
  // false.
  auto create = [&](bool refs) -> WikiResult<void> {
    for (const SetAsideIndex& index : indexes_) {
      if ((index.table == "refs") == refs) WIKI_TRY(conn.exec(index.sql));
    }
    return {};
  };
  WIKI_TRY(create(false));
  WIKI_TRY(resolve_refs(conn));
  WIKI_TRY(create(true));
  // Not empty only if sqlite_stat1 existed at the start, so the insert has its table. The figures
  // are those from before the load, not newly measured ones.
  if (!stats_.empty()) {
    WIKI_ASSIGN_OR_RETURN(Statement write, conn.prepare(kWriteStat));
    for (const SetAsideStat& stat : stats_) {
      WIKI_TRY(write.bind_all(stat.table, stat.index, stat.stat));
      WIKI_TRY(write.run());
      write.reset();
    }
    // Loads the statistics back into this connection's planner before the
    // fts rows are written: their tag lookups depend on it.
    WIKI_TRY(conn.exec("ANALYZE sqlite_schema"));
  }
  // The tags column is gathered from refs, so this has to wait until the caller has inserted every
  // page's references.
  WIKI_TRY(insert_missing_fts_rows(conn));
  return create_fts_triggers(conn);
}

}  // namespace wiki
