// Bulk upkeep of the full-text index: setting its triggers and rows aside
// for a load, and building them again at its end.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Both run inside the caller's transaction, so no other connection ever
// sees `blocks` without its triggers.
WikiResult<void> drop_fts_triggers(Connection& conn);
WikiResult<void> create_fts_triggers(Connection& conn);

// Empties the index and the labels at once; with the triggers dropped, so
// that the emptying does not go row by row.
WikiResult<void> empty_fts(Connection& conn);

// Builds the index from `fts_source`, for labels written by the caller.
WikiResult<void> build_fts(Connection& conn);

}  // namespace wiki
