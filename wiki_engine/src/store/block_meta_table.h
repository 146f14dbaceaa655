// The `block_meta` table: every statement the engine runs on it, and the
// reader of its rows.
#pragma once

#include "wiki_engine/records/block.h"
#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {
namespace block_meta_table {

inline constexpr char kSelectAll[] = "SELECT * FROM block_meta ORDER BY block_id";
inline constexpr char kSelectByPage[] =
    "SELECT bm.* FROM block_meta bm JOIN blocks b ON b.id = bm.block_id WHERE b.page_id = ?";
inline constexpr char kSelectByBlock[] = "SELECT * FROM block_meta WHERE block_id = ?";
inline constexpr char kSelectVerification[] =
    "SELECT verification FROM block_meta WHERE block_id = ?";
inline constexpr char kWrite[] =
    "INSERT OR REPLACE INTO block_meta (block_id, source, source_doc, source_locator, model_id, "
    "confidence, verification, agent_session_id, reviewed_by, reviewed_at, created_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The first metadata of a block: a new row only.
inline constexpr char kInsert[] =
    "INSERT INTO block_meta (block_id, source, source_doc, source_locator, model_id, "
    "confidence, verification, agent_session_id, reviewed_by, reviewed_at, created_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// A parameter left NULL keeps its column: an update never clears a value.
inline constexpr char kUpdateGiven[] =
    "UPDATE block_meta SET source = COALESCE(?, source), source_doc = COALESCE(?, source_doc),\n"
    "  source_locator = COALESCE(?, source_locator), model_id = COALESCE(?, model_id),\n"
    "  confidence = COALESCE(?, confidence), verification = COALESCE(?, verification),\n"
    "  agent_session_id = COALESCE(?, agent_session_id),\n"
    "  reviewed_by = COALESCE(?, reviewed_by), reviewed_at = COALESCE(?, reviewed_at)\n"
    "WHERE block_id = ?";
inline constexpr char kDeleteAll[] = "DELETE FROM block_meta";

}  // namespace block_meta_table

// By column name, as page_from_row; a provenance or verification text that
// matches no value reads as user-created or unreviewed.
WikiResult<BlockMeta> block_meta_from_row(const Row& row);

}  // namespace wiki
