// The `refs` table: the statements the engine runs on it alone, and the
// reader of its rows. Resolution and the full-text index reach it through
// joins of their own.
#pragma once

#include "wiki_engine/records/block.h"
#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {
namespace refs_table {

// The reference rows' own ids keep the order in which indexing found them.
inline constexpr char kSelectBySource[] = "SELECT * FROM refs WHERE src_block = ? ORDER BY id";
// Followed by kInsertValues once per row, joined with ", ".
inline constexpr char kInsertHead[] =
    "INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved)\n"
    "VALUES ";
inline constexpr char kInsertValues[] = "(?, ?, ?, ?, ?, ?)";
// The references of each block named by a key of the JSON object ?1 become
// those of the block its value names; their ids, and with them their
// order, stay.
inline constexpr char kMoveToBlocks[] =
    "UPDATE refs SET src_block = (SELECT value FROM json_each(?1) WHERE key = refs.src_block)\n"
    "WHERE src_block IN (SELECT key FROM json_each(?1))";
inline constexpr char kDeleteAll[] = "DELETE FROM refs";
// Unified search: whether a block holds a tag reference with one target.
// The kind text "tag" is the one ref_from_row reads as a tag. Without
// statistics the planner would walk every reference of a common tag
// (idx_refs_target) rather than the few of the block: the unary "+" keeps
// it on idx_refs_src.
inline constexpr char kHasTag[] =
    "SELECT 1 FROM refs WHERE src_block = ? AND +kind = 'tag' AND +target = ?";

// The tail of a reference's target: the text after its last "#", the whole
// target when it has none. A target that ends with "#" and a text X has the
// same tail as X, so a suffix match finds its candidates by the tail. Index
// and queries must write it alike for the index to serve them.
// The first two cases are the common targets (no "#", one "#") and cost a
// search each; the last, for two or more, trims everything but "#" off the
// end.
inline constexpr char kTargetTail[] =
    "CASE WHEN instr(target, '#') = 0 THEN target "
    "WHEN instr(substr(target, instr(target, '#') + 1), '#') = 0 "
    "THEN substr(target, instr(target, '#') + 1) "
    "ELSE substr(target, length(rtrim(target, replace(target, '#', ''))) + 1) END";
// The references whose target has a "#": the only ones a suffix match can
// find, and the only ones the tail index holds. Index and queries write it
// alike, so that the planner sees the queries keep within the index.
inline constexpr char kTargetHasHash[] = "instr(target, '#') > 0";

// Counts.
inline constexpr char kCount[] = "SELECT COUNT(*) FROM refs";
inline constexpr char kCountUnresolved[] = "SELECT COUNT(*) FROM refs WHERE resolved = 0";

}  // namespace refs_table

// By column name, as page_from_row; a kind text that matches no kind reads
// as a block reference.
WikiResult<Ref> ref_from_row(const Row& row);

}  // namespace wiki
