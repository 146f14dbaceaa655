/*
 * Copies block metadata, review history and raw import records out of the database into a backup,
 * and writes such a backup back. The export reads each table in key order and passes over rows it
 * cannot read. The import first checks every raw path, then works in one transaction: it clears
 * the tables if asked to, skips and counts entries whose block is not in the index, and writes the
 * others through cached statements. A dry run takes the same path and counts the same way, but
 * writes nothing and ends in a rollback.
 */
#include "index/metadata_backup.h"

#include <spdlog/spdlog.h>

#include <functional>
#include <vector>

#include "wiki_engine/index/block_state.h"
#include "wiki_engine/records/rows.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr char kSelectBlockMeta[] =
    "SELECT block_id, source, source_doc, source_locator, model_id, confidence, verification,\n"
    "                agent_session_id, reviewed_by, reviewed_at, created_at\n"
    "         FROM block_meta\n"
    "         ORDER BY block_id";

constexpr char kSelectReviewHistory[] =
    "SELECT id, block_id, from_verification, to_verification, reviewed_by, reviewed_at, note, "
    "created_at\n"
    "         FROM review_history\n"
    "         ORDER BY id";

constexpr char kSelectRawImports[] =
    "SELECT raw_path, source_path, content_hash, imported_at\n"
    "         FROM raw_imports\n"
    "         ORDER BY raw_path";

// On a key conflict the backup's row takes the place of the stored one. The placeholders are
// filled in column order by write_block_meta, so a new column has to be added in both places.
constexpr char kInsertBlockMeta[] =
    "INSERT OR REPLACE INTO block_meta\n"
    "             (block_id, source, source_doc, source_locator, model_id, confidence, "
    "verification,\n"
    "              agent_session_id, reviewed_by, reviewed_at, created_at)\n"
    "             VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Selects the same columns in the same order as kSelectReviewHistory, because
// review_history_entry_from_row reads the rows of both.
constexpr char kSelectHistoryById[] =
    "SELECT id, block_id, from_verification, to_verification, reviewed_by, reviewed_at, note, "
    "created_at FROM review_history WHERE id = ?";

// A plain INSERT, used only after the id was found free, so it cannot overwrite another entry.
constexpr char kInsertHistoryWithId[] =
    "INSERT INTO review_history\n"
    "             (id, block_id, from_verification, to_verification, reviewed_by, reviewed_at, "
    "note, created_at)\n"
    "             VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// Leaves the id out so that SQLite assigns one.
constexpr char kInsertHistoryNewId[] =
    "INSERT INTO review_history\n"
    "             (block_id, from_verification, to_verification, reviewed_by, reviewed_at, "
    "note, created_at)\n"
    "             VALUES (?, ?, ?, ?, ?, ?, ?)";

constexpr char kInsertRawImport[] =
    "INSERT OR REPLACE INTO raw_imports (raw_path, source_path, content_hash, imported_at)\n"
    "             VALUES (?, ?, ?, ?)";

// Reads every row of `sql` through `read`, leaving out (and logging) rows
// that cannot be read; a failing step fails the whole read.
template <typename T>
WikiResult<std::vector<T>> read_table(Connection& conn, const char* sql, std::string_view table,
                                      const std::function<WikiResult<T>(const Row&)>& read) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  std::vector<T> rows;
  for (;;) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) break;
    auto row = read(stmt.row());
    // One damaged row does not stop the export, so a backup can hold fewer entries than the table
    // has rows; the log is the only trace of the difference.
    if (!row.ok()) {
      spdlog::warn("metadata export: skipping unreadable {} row: {}", table, row.error().display());
      continue;
    }
    rows.push_back(std::move(row).value());
  }
  return rows;
}

// Import records name copies inside the wiki's raw folder; anything else
// would point a later lookup outside it.
bool is_raw_path(std::string_view path) {
  constexpr std::string_view kPrefix = "raw/";
  // Something must follow the prefix: "raw/" alone fails, "raw/a.pdf" passes the first two tests.
  // A NUL is refused because system calls end a path there, so the file opened would not be the
  // one that was checked.
  return path.size() > kPrefix.size() && path.substr(0, kPrefix.size()) == kPrefix &&
         path.find('\0') == std::string_view::npos && is_wiki_relative_path(path);
}

// A single bad path fails the whole import, a dry run included; such records are not skipped and
// counted as entries without a block are.
WikiResult<void> check_raw_paths(const std::vector<RawImportRecord>& records) {
  for (const RawImportRecord& record : records) {
    if (!is_raw_path(record.raw_path)) {
      return failure(WikiError::other("invalid raw import path: " + record.raw_path));
    }
  }
  return {};
}

WikiResult<void> write_block_meta(StatementCache& statements, const BlockMeta& meta) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(kInsertBlockMeta));
  // An absent confidence stays empty instead of becoming 0, so the two remain distinct in the
  // table.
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
  WIKI_ASSIGN_OR_RETURN(Statement * existing, statements.get(kSelectHistoryById));
  WIKI_TRY(existing->bind_all(entry.id));
  WIKI_ASSIGN_OR_RETURN(bool taken, existing->step());
  if (taken) {
    // The row has to be read before reset(), which ends the step it belongs to.
    auto stored = review_history_entry_from_row(existing->row());
    existing->reset();
    // A stored row that cannot be read counts as different: it stays, and the entry is added
    // beside it. For example, if entry 7 meets an equal row 7, nothing is written; if row 7
    // differs, the entry goes in under a new id.
    if (stored.ok() && *stored == entry) return {};
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(kInsertHistoryNewId));
    WIKI_TRY(stmt->bind_all(entry.block_id, entry.from_verification, entry.to_verification,
                            entry.reviewed_by, entry.reviewed_at, entry.note, entry.created_at));
    return stmt->run();
  }
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(kInsertHistoryWithId));
  WIKI_TRY(stmt->bind_all(entry.id, entry.block_id, entry.from_verification, entry.to_verification,
                          entry.reviewed_by, entry.reviewed_at, entry.note, entry.created_at));
  return stmt->run();
}

WikiResult<void> write_raw_import(StatementCache& statements, const RawImportRecord& record) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(kInsertRawImport));
  WIKI_TRY(
      stmt->bind_all(record.raw_path, record.source_path, record.content_hash, record.imported_at));
  return stmt->run();
}

}  // namespace

WikiResult<WikiMetadataBackup> export_metadata(const WikiIndex& index) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WikiMetadataBackup backup;
  WIKI_ASSIGN_OR_RETURN(
      backup.block_meta,
      read_table<BlockMeta>(*conn, kSelectBlockMeta, "block_meta", block_meta_from_row));
  WIKI_ASSIGN_OR_RETURN(backup.review_history, read_table<ReviewHistoryEntry>(
                                                   *conn, kSelectReviewHistory, "review_history",
                                                   review_history_entry_from_row));
  WIKI_ASSIGN_OR_RETURN(backup.raw_imports,
                        read_table<RawImportRecord>(*conn, kSelectRawImports, "raw_imports",
                                                    raw_import_record_from_row));
  backup.version = 1;
  backup.exported_at = now_unix_seconds();
  // The root path may hold bytes that are not valid UTF-8, so this text can differ from the real
  // path. import_metadata does not use it.
  backup.wiki_root = utf8_lossy(index.root().string());
  return backup;
}

WikiResult<MetadataImportReport> import_metadata(const WikiIndex& index,
                                                 const WikiMetadataBackup& backup, bool replace,
                                                 bool dry_run) {
  // Comes before the transaction, so a refused backup has not touched the tables even when replace
  // is set.
  WIKI_TRY(check_raw_paths(backup.raw_imports));
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(*conn));
  // Without replace the backup is merged into what is stored. The deletes share a transaction with
  // the inserts below, so the old metadata is not given up for good until the commit at the end.
  if (replace && !dry_run) {
    WIKI_TRY(conn->exec("DELETE FROM review_history"));
    WIKI_TRY(conn->exec("DELETE FROM block_meta"));
    WIKI_TRY(conn->exec("DELETE FROM raw_imports"));
  }
  // Each statement is prepared once for the whole backup.
  StatementCache statements(*conn);

  MetadataImportReport report;
  report.dry_run = dry_run;
  report.replace = replace;
  // In a finished report the input equals the imported plus the skipped entries: 10 entries of
  // which 3 name a missing block give 7 imported and 3 skipped.
  report.block_meta_input = backup.block_meta.size();
  for (const BlockMeta& meta : backup.block_meta) {
    WIKI_ASSIGN_OR_RETURN(bool exists, block_exists(statements, meta.block_id));
    if (!exists) {
      ++report.block_meta_skipped_missing_block;
      continue;
    }
    // Counted ahead of the write so that a dry run reports the same number. If the write fails,
    // the caller gets the error and no report.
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
    // Includes entries that write_history_entry finds already stored, so this can exceed the
    // number of rows added.
    ++report.review_history_imported;
    if (!dry_run) WIKI_TRY(write_history_entry(statements, entry));
  }

  report.raw_imports_input = backup.raw_imports.size();
  // Import records name no block, so none is skipped and the imported count ends up equal to the
  // input.
  for (const RawImportRecord& record : backup.raw_imports) {
    ++report.raw_imports_imported;
    if (!dry_run) WIKI_TRY(write_raw_import(statements, record));
  }

  if (dry_run) {
    // Run directly so that a failing ROLLBACK is returned to the caller.
    WIKI_TRY(conn->exec("ROLLBACK"));
    tx.rollback();  // already ended; only forgets the connection
  } else {
    WIKI_TRY(tx.commit());
  }
  return report;
}

}  // namespace wiki
