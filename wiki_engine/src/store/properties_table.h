// The `properties` table: every statement the engine runs on it.
#pragma once

namespace wiki {
namespace properties_table {

inline constexpr char kSelectByBlock[] =
    "SELECT key, value FROM properties WHERE block_id = ? ORDER BY rowid";
inline constexpr char kSelectReviewNotes[] =
    "SELECT block_id, value FROM properties WHERE key = 'review_note'";
inline constexpr char kSelectReviewNotesByPage[] =
    "SELECT p.block_id, p.value FROM properties p JOIN blocks b ON b.id = p.block_id\n"
    "WHERE b.page_id = ? AND p.key = 'review_note'";
inline constexpr char kUpsert[] =
    "INSERT INTO properties (block_id, key, value) VALUES (?, ?, ?)\n"
    "ON CONFLICT(block_id, key) DO UPDATE SET value = excluded.value";
inline constexpr char kUpsertReviewNote[] =
    "INSERT INTO properties (block_id, key, value) VALUES (?, 'review_note', ?)\n"
    "ON CONFLICT(block_id, key) DO UPDATE SET value = excluded.value";
inline constexpr char kDeleteReviewNote[] =
    "DELETE FROM properties WHERE block_id = ? AND key = 'review_note'";
// The properties the text of each block named by a key of the JSON object
// ?1 gives become those of the block its value names, in their order. The
// review note is the id's state, not the text's: it stays, and goes with
// the id.
inline constexpr char kMoveTextPropertiesToBlocks[] =
    "UPDATE properties SET block_id = (SELECT value FROM json_each(?1) WHERE key = "
    "properties.block_id)\n"
    "WHERE block_id IN (SELECT key FROM json_each(?1)) AND key <> 'review_note'";
inline constexpr char kDeleteAll[] = "DELETE FROM properties";
// Unified search: whether a block has a key, or a key with one value.
inline constexpr char kHasKey[] = "SELECT 1 FROM properties WHERE block_id = ? AND key = ?";
inline constexpr char kHasKeyValue[] =
    "SELECT 1 FROM properties WHERE block_id = ? AND key = ? AND value = ?";

}  // namespace properties_table
}  // namespace wiki
