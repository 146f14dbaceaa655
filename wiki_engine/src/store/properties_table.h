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
// The properties the text of the block `?2` gives become those of the
// block `?1`, in their order. The review note is the id's state, not the
// text's: it stays, and goes with the id.
inline constexpr char kMoveTextPropertiesToBlock[] =
    "UPDATE properties SET block_id = ?1 WHERE block_id = ?2 AND key <> 'review_note'";
inline constexpr char kDeleteAll[] = "DELETE FROM properties";
// Unified search: whether a block has a key, or a key with one value.
inline constexpr char kHasKey[] = "SELECT 1 FROM properties WHERE block_id = ? AND key = ?";
inline constexpr char kHasKeyValue[] =
    "SELECT 1 FROM properties WHERE block_id = ? AND key = ? AND value = ?";

}  // namespace properties_table
}  // namespace wiki
