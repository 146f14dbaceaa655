#include "indexer/bulk_load.h"

#include <sqlite3.h>

#include <algorithm>

#include "indexer/ingest.h"
#include "sqlite/collect_rows.h"
#include "store/block_meta_table.h"
#include "store/blocks_table.h"
#include "store/fts_rows.h"
#include "store/pages_table.h"
#include "store/properties_table.h"
#include "store/refs_table.h"
#include "store/review_history_table.h"
#include "wiki_engine/records/enums.h"

namespace wiki {
namespace {

constexpr char kDerivedIndexes[] =
    "SELECT name, tbl_name, sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL "
    "AND tbl_name IN ('pages', 'blocks', 'refs', 'properties') ORDER BY rowid";
constexpr char kHasStats[] =
    "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'sqlite_stat1'";
constexpr char kStats[] = "SELECT tbl, idx, stat FROM sqlite_stat1 WHERE idx IS NOT NULL";
constexpr char kWriteStat[] = "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES (?, ?, ?)";
// A new row of a rowid table gets the largest rowid plus one, so the
// blocks of one page written after this come out numbered from it plus one
// in the order written.
constexpr char kLastBlockRowid[] = "SELECT IFNULL(MAX(rowid), 0) FROM blocks";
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
  std::erase_if(stats, [&](const SetAsideStat& stat) {
    return std::none_of(indexes.begin(), indexes.end(),
                        [&](const SetAsideIndex& i) { return i.name == stat.index; });
  });
  return stats;
}

WikiResult<bool> foreign_keys_on(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare("PRAGMA foreign_keys"));
  WIKI_ASSIGN_OR_RETURN(bool row, stmt.step());
  if (!row) return false;
  WIKI_ASSIGN_OR_RETURN(int64_t on, stmt.row().int64(0));
  return on != 0;
}

// The flag of a reference written before the page it names was added:
// loaded_target_resolves(kind, target) asks `targets` the rule of resolve.h.
// Flags only ever go from 0 to 1 as pages come in, so the references already
// marked resolved are passed over.
constexpr char kSettleFlags[] =
    "UPDATE refs SET resolved = 1 WHERE resolved = 0 AND loaded_target_resolves(kind, target)";

void loaded_target_resolves(sqlite3_context* context, int, sqlite3_value** args) {
  const auto* targets = static_cast<const LoadedTargets*>(sqlite3_user_data(context));
  auto text = [&](int i) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(args[i]));
    return std::string(bytes ? bytes : "", sqlite3_value_bytes(args[i]));
  };
  const std::optional<RefKind> kind = parse_ref_kind(text(0));
  Ref ref;
  ref.target = text(1);
  if (kind) ref.kind = *kind;
  sqlite3_result_int(context, kind && targets->resolves(ref) ? 1 : 0);
}

WikiResult<void> settle_ref_flags(Connection& conn, const LoadedTargets& targets) {
  constexpr char kName[] = "loaded_target_resolves";
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
  if (sqlite3_create_function_v2(conn.handle(), kName, 2, kFlags,
                                 const_cast<LoadedTargets*>(&targets), loaded_target_resolves,
                                 nullptr, nullptr, nullptr) != SQLITE_OK) {
    return failure(WikiError::sql(sqlite3_errmsg(conn.handle())));
  }
  auto settled = conn.exec(kSettleFlags);
  // The function points into the load, which ends soon.
  sqlite3_create_function_v2(conn.handle(), kName, 2, kFlags, nullptr, nullptr, nullptr, nullptr,
                             nullptr);
  return settled;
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
  WIKI_ASSIGN_OR_RETURN(load.indexes_, read_indexes(conn));
  WIKI_ASSIGN_OR_RETURN(load.stats_, read_stats(conn, load.indexes_));
  WIKI_TRY(drop_fts_triggers(conn));
  WIKI_TRY(empty_fts(conn));
  WIKI_TRY(set_cjk_aside(conn));
  for (const SetAsideIndex& index : load.indexes_) {
    WIKI_TRY(conn.exec("DROP INDEX \"" + index.name + "\""));
  }
  for (const char* sql : kEmptyTables) WIKI_TRY(conn.exec(sql));
  load.fts_build_ = FtsBuild::start(conn);
  return load;
}

WikiResult<WrittenCounts> BulkLoad::add_page(StatementCache& tx, PageRows& rows) {
  int64_t last_rowid = 0;
  {
    WIKI_ASSIGN_OR_RETURN(Statement * last, tx.get(kLastBlockRowid));
    WIKI_ASSIGN_OR_RETURN(bool row, last->step());
    if (!row) return failure(WikiError::sql("no largest block rowid"));
    WIKI_ASSIGN_OR_RETURN(last_rowid, last->row().int64(0));
    last->reset();
  }
  // A reference to a page added before is final now; one to this page or a
  // later one is settled by finish(). Written here, in the order of a
  // page-by-page load, the references get the same ids and never wait in
  // memory.
  for (Block& block : rows.blocks) {
    for (Ref& ref : block.refs) ref.resolved = targets_.resolves(ref);
  }
  WIKI_ASSIGN_OR_RETURN(WrittenCounts written, insert_page_rows(tx, rows));
  WIKI_TRY(insert_fts_label_rows(tx, last_rowid + 1, rows.title, rows.block_tags));
  // Nothing fails from here on. The texts are not read again by the
  // caller, so they move on to the full-text build.
  targets_.add_page(rows);
  if (fts_build_) {
    std::vector<std::string> contents;
    contents.reserve(rows.blocks.size());
    for (Block& block : rows.blocks) contents.push_back(std::move(block.content));
    fts_build_->add_page(last_rowid + 1, rows.title, std::move(contents),
                         std::move(rows.block_tags));
  }
  return written;
}

WikiResult<void> BulkLoad::finish(Connection& conn) {
  if (fts_build_) fts_build_->close();
  auto create = [&](bool refs) -> WikiResult<void> {
    for (const SetAsideIndex& index : indexes_) {
      if ((index.table == "refs") == refs) WIKI_TRY(conn.exec(index.sql));
    }
    return {};
  };
  WIKI_TRY(create(false));
  // Before the refs indexes, which the update would otherwise keep up.
  WIKI_TRY(settle_ref_flags(conn, targets_));
  WIKI_TRY(create(true));
  if (!stats_.empty()) {
    WIKI_ASSIGN_OR_RETURN(Statement write, conn.prepare(kWriteStat));
    for (const SetAsideStat& stat : stats_) {
      WIKI_TRY(write.bind_all(stat.table, stat.index, stat.stat));
      WIKI_TRY(write.run());
      write.reset();
    }
    // Loads the statistics back into this connection's planner, for the
    // statements that follow the load.
    WIKI_TRY(conn.exec("ANALYZE sqlite_schema"));
  }
  // Last, so that the build runs beside the steps before.
  bool built = false;
  if (fts_build_) {
    WIKI_ASSIGN_OR_RETURN(built, fts_build_->finish_into(conn));
  }
  fts_build_.reset();
  // The labels went in with their pages.
  if (!built) WIKI_TRY(build_fts(conn));
  WIKI_TRY(build_cjk(conn));
  return create_fts_triggers(conn);
}

}  // namespace wiki
