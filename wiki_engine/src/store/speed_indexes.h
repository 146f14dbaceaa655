// The indexes that only speed depends on: every query gives the same rows
// without them. They are made to their current form at open, whatever
// version wrote the database:
//   idx_refs_target_tail  references whose target has a "#", by the tail of
//                         the target (refs_table.h's kTargetTail), letter
//                         case ignored: the suffix matches of the backlinks
//                         and of the neighbourhood walk find their
//                         candidates through it;
//   idx_blocks_updated    blocks by their last change, newest first: every
//                         "most recently updated first" listing walks it and
//                         stops at its limit. Its entries run newest first
//                         and, within one time, in rowid order, the order the
//                         sort of a whole table scan gives equal times, so
//                         listings cut at a limit keep the same blocks;
//   idx_refs_unresolved   only the references that resolve to nothing: the
//                         dead-reference report reads those and no others.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Creates each index that is missing and replaces one stored in another
// form, in one write transaction.
WikiResult<void> ensure_speed_indexes(Connection& conn);

}  // namespace wiki
