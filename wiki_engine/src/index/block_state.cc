/*
 * Saves what is recorded about blocks besides their text, and puts it back after the block rows
 * were replaced. The load functions collect metadata, review history and review notes into a
 * KeptBlockState, for one page or the whole index. restore_block_meta writes them back for the
 * block ids that exist at that time. A caller therefore loads before the old rows go and restores
 * once the new ones are in, and a block keeps its state only if its id stays the same.
 */
#include "wiki_engine/index/block_state.h"

#include <string>

namespace wiki {
namespace {

// The page is matched through `blocks`, so its block rows must still be there when this runs.
constexpr char kPageMeta[] =
    "SELECT bm.* FROM block_meta bm JOIN blocks b ON b.id = bm.block_id WHERE b.page_id = ?";
// Without the join, rows whose block is already gone are read too; the restore leaves those out.
constexpr char kIndexMeta[] = "SELECT * FROM block_meta";
// Lists the same columns as kIndexHistory, so one reader serves both. Ordering by id gives the
// entries back in a fixed order.
constexpr char kPageHistory[] =
    "SELECT rh.id, rh.block_id, rh.from_verification, rh.to_verification, rh.reviewed_by,\n"
    "       rh.reviewed_at, rh.note, rh.created_at\n"
    "FROM review_history rh JOIN blocks b ON b.id = rh.block_id\n"
    "WHERE b.page_id = ? ORDER BY rh.id";
constexpr char kIndexHistory[] =
    "SELECT id, block_id, from_verification, to_verification, reviewed_by, reviewed_at, note,\n"
    "       created_at\n"
    "FROM review_history ORDER BY id";
constexpr char kPageNotes[] =
    "SELECT p.block_id, p.value FROM properties p JOIN blocks b ON b.id = p.block_id\n"
    "WHERE b.page_id = ? AND p.key = 'review_note'";
constexpr char kIndexNotes[] = "SELECT block_id, value FROM properties WHERE key = 'review_note'";

constexpr char kBlockExists[] = "SELECT 1 FROM blocks WHERE id = ?";
// A kept row takes the place of one it conflicts with, so metadata written for the block in the
// meantime gives way to the kept values.
constexpr char kWriteMeta[] =
    "INSERT OR REPLACE INTO block_meta (block_id, source, source_doc, source_locator, model_id, "
    "confidence, verification, agent_session_id, reviewed_by, reviewed_at, created_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Entries go back under their old ids, and one that conflicts with a row already there is skipped,
// so existing history is not overwritten.
constexpr char kWriteHistory[] =
    "INSERT OR IGNORE INTO review_history (id, block_id, from_verification, to_verification, "
    "reviewed_by, reviewed_at, note, created_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
// If the block already has a review_note, only its value is changed, to the kept one.
constexpr char kWriteNote[] =
    "INSERT INTO properties (block_id, key, value) VALUES (?, 'review_note', ?)\n"
    "ON CONFLICT(block_id, key) DO UPDATE SET value = excluded.value";

// Columns are read by name, so the column order behind "SELECT *" does not matter. The optional
// readers are for columns that may be NULL.
WikiResult<KeptBlockMeta> meta_from_row(const Row& row) {
  KeptBlockMeta m;
  WIKI_ASSIGN_OR_RETURN(m.block_id, row.text("block_id"));
  WIKI_ASSIGN_OR_RETURN(m.source, row.text("source"));
  WIKI_ASSIGN_OR_RETURN(m.source_doc, row.optional_text("source_doc"));
  WIKI_ASSIGN_OR_RETURN(m.source_locator, row.optional_text("source_locator"));
  WIKI_ASSIGN_OR_RETURN(m.model_id, row.optional_text("model_id"));
  WIKI_ASSIGN_OR_RETURN(m.confidence, row.optional_real("confidence"));
  WIKI_ASSIGN_OR_RETURN(m.verification, row.text("verification"));
  WIKI_ASSIGN_OR_RETURN(m.agent_session_id, row.optional_text("agent_session_id"));
  WIKI_ASSIGN_OR_RETURN(m.reviewed_by, row.optional_text("reviewed_by"));
  WIKI_ASSIGN_OR_RETURN(m.reviewed_at, row.optional_int64("reviewed_at"));
  WIKI_ASSIGN_OR_RETURN(m.created_at, row.int64("created_at"));
  return m;
}

// Reads by position: both note queries must select the block id first and the value second.
WikiResult<KeptReviewNote> note_from_row(const Row& row) {
  KeptReviewNote n;
  WIKI_ASSIGN_OR_RETURN(n.block_id, row.text(0));
  WIKI_ASSIGN_OR_RETURN(n.value, row.text(1));
  return n;
}

// Runs `sql` (with the page id bound when given) and reads every row.
template <typename T, typename Read>
WikiResult<void> read_rows(StatementCache& tx, const char* sql, const std::string_view* page_id,
                           Read read, std::vector<T>& out) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(sql));
  // A null page id means the whole index, and that query has no parameter to bind.
  if (page_id) WIKI_TRY(stmt->bind(1, *page_id));
  for (;;) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
    if (!has_row) return {};
    auto item = read(stmt->row());
    if (!item.ok()) {
      // The statement lives on in the cache, so it is reset before leaving in the middle of its
      // rows. Rows read so far stay in `out`.
      stmt->reset();
      return failure(std::move(item).error());
    }
    out.push_back(std::move(item).value());
  }
}

// The page id decides between the two forms of each query; the three lists are read one after
// another, and the first failure discards them all.
WikiResult<KeptBlockState> load(StatementCache& tx, const std::string_view* page_id) {
  KeptBlockState kept;
  WIKI_TRY(read_rows(tx, page_id ? kPageMeta : kIndexMeta, page_id, meta_from_row, kept.meta));
  WIKI_TRY(read_rows(tx, page_id ? kPageHistory : kIndexHistory, page_id,
                     review_history_entry_from_row, kept.history));
  WIKI_TRY(read_rows(tx, page_id ? kPageNotes : kIndexNotes, page_id, note_from_row, kept.notes));
  return kept;
}

// A failing lookup counts as a missing block: the row is then dropped.
bool block_still_exists(StatementCache& tx, const std::string& block_id) {
  // Asked anew for every kept row, so several history entries of one block repeat the lookup.
  WikiResult<bool> exists = block_exists(tx, block_id);
  return exists.ok() && *exists;
}

// Binds the values in the order given, which must be the column order of the SQL.
WikiResult<void> run(StatementCache& tx, const char* sql, auto&&... values) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(sql));
  WIKI_TRY(stmt->bind_all(values...));
  return stmt->run();
}

}  // namespace

WikiResult<bool> block_exists(StatementCache& tx, std::string_view block_id) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(kBlockExists));
  WIKI_TRY(stmt->bind(1, block_id));
  WIKI_ASSIGN_OR_RETURN(bool found, stmt->step());
  // The statement was stepped once and may still stand on a row; the reset ends that read and
  // readies it for the next lookup.
  stmt->reset();
  return found;
}

WikiResult<KeptBlockState> load_page_block_meta(StatementCache& tx, std::string_view page_id) {
  // The address of the parameter is enough, because load uses it only during this call.
  return load(tx, &page_id);
}

WikiResult<KeptBlockState> load_index_block_meta(StatementCache& tx) { return load(tx, nullptr); }

WikiResult<void> restore_block_meta(StatementCache& tx, const KeptBlockState& kept) {
  for (const KeptBlockMeta& m : kept.meta) {
    // A block that was not recreated loses its metadata here, and likewise its history and note
    // below, without an error.
    if (!block_still_exists(tx, m.block_id)) continue;
    WIKI_TRY(run(tx, kWriteMeta, m.block_id, m.source, m.source_doc, m.source_locator, m.model_id,
                 m.confidence, m.verification, m.agent_session_id, m.reviewed_by, m.reviewed_at,
                 m.created_at));
  }
  for (const ReviewHistoryEntry& r : kept.history) {
    if (!block_still_exists(tx, r.block_id)) continue;
    // Keeps the original id and created_at, so the entry is the old one and not a new review.
    WIKI_TRY(run(tx, kWriteHistory, r.id, r.block_id, r.from_verification, r.to_verification,
                 r.reviewed_by, r.reviewed_at, r.note, r.created_at));
  }
  for (const KeptReviewNote& n : kept.notes) {
    if (!block_still_exists(tx, n.block_id)) continue;
    // A failed write ends the restore at once. Rows written before it are not undone here; that is
    // left to the caller.
    WIKI_TRY(run(tx, kWriteNote, n.block_id, n.value));
  }
  return {};
}

}  // namespace wiki
