// The `blocks` table: every statement the engine runs on this table alone,
// and the reader of its rows (joins as in pages_table.h).
#pragma once

#include "wiki_engine/records/block.h"
#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {
namespace blocks_table {

inline constexpr char kSelectById[] = "SELECT * FROM blocks WHERE id = ?";
inline constexpr char kSelectByPage[] = "SELECT * FROM blocks WHERE page_id = ? ORDER BY position";
inline constexpr char kSelectChildren[] =
    "SELECT * FROM blocks WHERE parent_id = ? ORDER BY position";
inline constexpr char kSelectIdsByPage[] = "SELECT id FROM blocks WHERE page_id = ?";
inline constexpr char kSelectPageOfBlock[] = "SELECT page_id FROM blocks WHERE id = ?";
// Each id of the array ?1 that names a block, with its page, in array order.
inline constexpr char kSelectPagesOfIds[] =
    "SELECT b.id, b.page_id FROM json_each(?1) AS j CROSS JOIN blocks AS b ON b.id = j.value "
    "ORDER BY j.key";
inline constexpr char kSelectLocationById[] = "SELECT page_id, src_line FROM blocks WHERE id = ?";
inline constexpr char kExists[] = "SELECT 1 FROM blocks WHERE id = ?";
// The reference graph: a block node's label and kind, and the first blocks
// of a page that the neighbourhood walk links to it.
inline constexpr char kSelectGraphNode[] = "SELECT content, kind FROM blocks WHERE id = ?";
inline constexpr char kSelectGraphPageBlocks[] =
    "SELECT id FROM blocks WHERE page_id = ? ORDER BY position LIMIT 80";
// Followed by kInsertValues once per row, joined with ", ".
inline constexpr char kInsertHead[] =
    "INSERT INTO blocks (id, page_id, parent_id, position, depth, kind, heading_level, "
    "code_lang, media_path, content, src_line, created_at, updated_at, anchored)\n"
    "VALUES ";
inline constexpr char kInsertValues[] = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The blocks whose ids the JSON array ?1 lists, in one statement: the
// full-text index flushes its pending terms at the start of each one.
inline constexpr char kDeleteByIds[] =
    "DELETE FROM blocks WHERE id IN (SELECT value FROM json_each(?1))";
inline constexpr char kSetTimesOfIds[] =
    "UPDATE blocks SET created_at = ?1, updated_at = ?2 "
    "WHERE id IN (SELECT value FROM json_each(?3))";
inline constexpr char kDeleteByPage[] = "DELETE FROM blocks WHERE page_id = ?";
inline constexpr char kDeleteAll[] = "DELETE FROM blocks";
// Import provenance: a page's blocks with what their metadata already holds.
inline constexpr char kCountByPage[] = "SELECT COUNT(*) FROM blocks WHERE page_id = ?";
inline constexpr char kSelectProvenanceByPage[] =
    "SELECT b.id, b.src_line, m.block_id, m.source_doc, m.source_locator, m.confidence\n"
    "FROM blocks b\n"
    "LEFT JOIN block_meta m ON m.block_id = b.id\n"
    "WHERE b.page_id = ?\n"
    "ORDER BY b.position";

// Counts.
inline constexpr char kCount[] = "SELECT COUNT(*) FROM blocks";

}  // namespace blocks_table

// The block's own row by column name, as page_from_row: children,
// properties and refs empty, meta none. A kind text that matches no kind
// reads as a paragraph.
WikiResult<Block> block_from_row(const Row& row);

}  // namespace wiki
