/*
 * Copies block metadata, review history and raw import records out of the index into one backup
 * value, and writes such a value back. The export reads the three tables over one connection and
 * then stamps the result. The import checks the raw paths first, then does all its work in a
 * single transaction: it clears the tables if asked, then takes metadata, history and import
 * records in turn through one statement cache. A dry run walks the same loops and fills the same
 * report, but leaves out the deletes and writes.
 */
#include "wiki_engine/store/metadata_backup.h"

#include <vector>

#include "sqlite/collect_rows.h"
#include "store/block_meta_table.h"
#include "store/raw_imports_table.h"
#include "store/review_history_table.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/store/block_state.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// Every row of `sql`; the export never fails on an unreadable row, it
// leaves the row out.
template <typename Read>
WikiResult<std::vector<RowValue<Read>>> read_table(Connection& conn, const char* sql,
                                                   std::string_view what, Read read) {
  // A statement that cannot be prepared still fails, and the whole export with it.
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  return collect_readable_rows(stmt, read, what);
}

// Import records name copies inside the wiki's raw folder; anything else
// would point a later lookup outside it.
bool is_raw_path(std::string_view path) {
  // The path must go on after the prefix: "raw/" alone, four characters long, is refused, while
  // "raw/a.pdf" goes on to the other tests. A NUL is refused because C file calls would end the
  // path there.
  constexpr std::string_view kPrefix = "raw/";
  return path.size() > kPrefix.size() && path.substr(0, kPrefix.size()) == kPrefix &&
         path.find('\0') == std::string_view::npos && is_wiki_relative_path(path);
}

WikiResult<void> check_raw_paths(const std::vector<RawImportRecord>& records) {
  for (const RawImportRecord& record : records) {
    if (!is_raw_path(record.raw_path)) {
      return failure(WikiError::other("invalid raw import path: " + record.raw_path));
    }
  }
  return {};
}

WikiResult<void> write_block_meta(StatementCache& statements, const BlockMeta& meta) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(block_meta_table::kWrite));
  // A missing confidence stays missing instead of turning into 0, which would read as a real
  // score.
  std::optional<double> confidence;
  if (meta.confidence) confidence = static_cast<double>(*meta.confidence);
  WIKI_TRY(stmt->bind_all(meta.block_id, to_text(meta.source), meta.source_doc, meta.source_locator,
                          meta.model_id, confidence, to_text(meta.verification),
                          meta.agent_session_id, meta.reviewed_by, meta.reviewed_at,
                          meta.created_at));
  return stmt->run();
}

// Keeps the entry's id when it is free; an equal row already there is left
// alone, a different one keeps its id and the entry gets a new one.
WikiResult<void> write_history_entry(StatementCache& statements, const ReviewHistoryEntry& entry) {
  WIKI_ASSIGN_OR_RETURN(Statement * existing, statements.get(review_history_table::kSelectById));
  WIKI_TRY(existing->bind_all(entry.id));
  WIKI_ASSIGN_OR_RETURN(bool taken, existing->step());
  if (taken) {
    // The row is read before the reset, since a statement that has been reset no longer has a
    // current row.
    auto stored = review_history_entry_from_row(existing->row());
    existing->reset();
    // A stored row that cannot be read counts as different, so the entry is added beside it and
    // nothing is overwritten.
    if (stored.ok() && *stored == entry) return {};
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(review_history_table::kInsertWithNewId));
    // The entry's own id is not bound here; the AUTOINCREMENT key of review_history supplies the
    // new one.
    WIKI_TRY(stmt->bind_all(entry.block_id, entry.from_verification, entry.to_verification,
                            entry.reviewed_by, entry.reviewed_at, entry.note, entry.created_at));
    return stmt->run();
  }
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(review_history_table::kInsert));
  WIKI_TRY(stmt->bind_all(entry.id, entry.block_id, entry.from_verification, entry.to_verification,
                          entry.reviewed_by, entry.reviewed_at, entry.note, entry.created_at));
  return stmt->run();
}

WikiResult<void> write_raw_import(StatementCache& statements, const RawImportRecord& record) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(raw_imports_table::kWrite));
  WIKI_TRY(
      stmt->bind_all(record.raw_path, record.source_path, record.content_hash, record.imported_at));
  return stmt->run();
}

}  // namespace

WikiResult<WikiMetadataBackup> export_metadata(const WikiIndex& index) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WikiMetadataBackup backup;
  WIKI_ASSIGN_OR_RETURN(backup.block_meta, read_table(*conn, block_meta_table::kSelectAll,
                                                      "exported block_meta", block_meta_from_row));
  WIKI_ASSIGN_OR_RETURN(backup.review_history,
                        read_table(*conn, review_history_table::kSelectAll,
                                   "exported review_history", review_history_entry_from_row));
  WIKI_ASSIGN_OR_RETURN(backup.raw_imports,
                        read_table(*conn, raw_imports_table::kSelectAll, "exported raw_imports",
                                   raw_import_record_from_row));
  backup.version = 1;
  backup.exported_at = now_unix_seconds();
  // Bytes of the path that are not valid UTF-8 do not survive this, so the text may differ from
  // the real path. The import does not read it.
  backup.wiki_root = utf8_lossy(index.root().string());
  return backup;
}

WikiResult<MetadataImportReport> import_metadata(const WikiIndex& index,
                                                 const WikiMetadataBackup& backup, bool replace,
                                                 bool dry_run) {
  // Runs before a connection is taken or a row deleted, so one bad path refuses the whole backup,
  // in a dry run too.
  WIKI_TRY(check_raw_paths(backup.raw_imports));
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(*conn));
  // A dry run deletes nothing even with replace set. Its counts do not suffer, as they depend on
  // which blocks exist and not on the rows cleared here.
  if (replace && !dry_run) {
    WIKI_TRY(conn->exec(review_history_table::kDeleteAll));
    WIKI_TRY(conn->exec(block_meta_table::kDeleteAll));
    WIKI_TRY(conn->exec(raw_imports_table::kDeleteAll));
  }
  // Each statement is prepared once for the whole backup.
  StatementCache statements(*conn);

  MetadataImportReport report;
  report.dry_run = dry_run;
  report.replace = replace;
  report.block_meta_input = backup.block_meta.size();
  for (const BlockMeta& meta : backup.block_meta) {
    // Metadata and history rows reference blocks(id), so an entry whose block is gone is counted
    // and passed over instead of failing the import. Ten entries with three such blocks report 10
    // input, 7 imported and 3 skipped.
    WIKI_ASSIGN_OR_RETURN(bool exists, block_exists(statements, meta.block_id));
    if (!exists) {
      ++report.block_meta_skipped_missing_block;
      continue;
    }
    ++report.block_meta_imported;
    if (!dry_run) WIKI_TRY(write_block_meta(statements, meta));
  }

  report.review_history_input = backup.review_history.size();
  for (const ReviewHistoryEntry& entry : backup.review_history) {
    WIKI_ASSIGN_OR_RETURN(bool exists, block_exists(statements, entry.block_id));
    if (!exists) {
      ++report.review_history_skipped_missing_block;
      continue;
    }
    // Counted before the write, so an entry equal to a row already stored counts as imported
    // although nothing is written for it.
    ++report.review_history_imported;
    if (!dry_run) WIKI_TRY(write_history_entry(statements, entry));
  }

  report.raw_imports_input = backup.raw_imports.size();
  for (const RawImportRecord& record : backup.raw_imports) {
    // Import records belong to no block, so none is skipped and the two counts end equal.
    ++report.raw_imports_imported;
    if (!dry_run) WIKI_TRY(write_raw_import(statements, record));
  }

  if (dry_run) {
    // Only reads have happened by now, so this discards nothing; it ends the transaction, and a
    // failure to do so reaches the caller.
    WIKI_TRY(conn->exec("ROLLBACK"));
    tx.rollback();  // already ended; only forgets the connection
  } else {
    // The deletes of a replace and the rows written after them take effect together here, so no
    // other connection sees the tables emptied but not yet refilled.
    WIKI_TRY(tx.commit());
  }
  return report;
}

}  // namespace wiki
