/*
 * Builds a review entry from eight columns read by index, so reordering a select means reordering
 * these reads too.
 */
#include "store/review_history_table.h"

namespace wiki {

WikiResult<ReviewHistoryEntry> review_history_entry_from_row(const Row& row) {
  ReviewHistoryEntry entry;
  WIKI_ASSIGN_OR_RETURN(entry.id, row.int64(0));
  WIKI_ASSIGN_OR_RETURN(entry.block_id, row.text(1));
  // The earlier verification, like the reviewer and the note, may be NULL and is then an empty
  // optional.
  WIKI_ASSIGN_OR_RETURN(entry.from_verification, row.optional_text(2));
  WIKI_ASSIGN_OR_RETURN(entry.to_verification, row.text(3));
  WIKI_ASSIGN_OR_RETURN(entry.reviewed_by, row.optional_text(4));
  WIKI_ASSIGN_OR_RETURN(entry.reviewed_at, row.int64(5));
  WIKI_ASSIGN_OR_RETURN(entry.note, row.optional_text(6));
  WIKI_ASSIGN_OR_RETURN(entry.created_at, row.int64(7));
  return entry;
}

}  // namespace wiki
