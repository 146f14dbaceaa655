// The `review_history` table: every statement the engine runs on it, and
// the reader of its rows.
#pragma once

#include "wiki_engine/records/history.h"
#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {
namespace review_history_table {

// The selects give the columns in the order review_history_entry_from_row
// reads them.
inline constexpr char kSelectAll[] =
    "SELECT id, block_id, from_verification, to_verification, reviewed_by, reviewed_at, note,\n"
    "       created_at\n"
    "FROM review_history ORDER BY id";
inline constexpr char kSelectByPage[] =
    "SELECT rh.id, rh.block_id, rh.from_verification, rh.to_verification, rh.reviewed_by,\n"
    "       rh.reviewed_at, rh.note, rh.created_at\n"
    "FROM review_history rh JOIN blocks b ON b.id = rh.block_id\n"
    "WHERE b.page_id = ? ORDER BY rh.id";
inline constexpr char kSelectById[] =
    "SELECT id, block_id, from_verification, to_verification, reviewed_by, reviewed_at, note,\n"
    "       created_at\n"
    "FROM review_history WHERE id = ?";
inline constexpr char kInsert[] =
    "INSERT INTO review_history (id, block_id, from_verification, to_verification, "
    "reviewed_by, reviewed_at, note, created_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr char kInsertUnlessPresent[] =
    "INSERT OR IGNORE INTO review_history (id, block_id, from_verification, to_verification, "
    "reviewed_by, reviewed_at, note, created_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
// The entry gets the next free id.
inline constexpr char kInsertWithNewId[] =
    "INSERT INTO review_history (block_id, from_verification, to_verification, reviewed_by, "
    "reviewed_at, note, created_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
// One block's latest decisions first; the same time, the later recorded.
inline constexpr char kSelectLatestByBlock[] =
    "SELECT id, block_id, from_verification, to_verification, reviewed_by, reviewed_at, note,\n"
    "       created_at\n"
    "FROM review_history WHERE block_id = ?\n"
    "ORDER BY reviewed_at DESC, id DESC LIMIT 50";
inline constexpr char kDeleteAll[] = "DELETE FROM review_history";

}  // namespace review_history_table

// By position, in the order of the selects above, whatever the columns'
// names.
WikiResult<ReviewHistoryEntry> review_history_entry_from_row(const Row& row);

}  // namespace wiki
