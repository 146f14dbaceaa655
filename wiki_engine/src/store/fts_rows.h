// Bulk upkeep of the full-text index: setting its triggers and rows aside
// for a load, and building them again at its end; or, for a transaction
// that rewrites many pages, holding its writes back to its end.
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

// The same for `fts_cjk` (cjk_pairs.h): its triggers dropped and its rows
// emptied, then its rows filled from `blocks` in one pass and its
// triggers put back.
WikiResult<void> set_cjk_aside(Connection& conn);
WikiResult<void> build_cjk(Connection& conn);

// The index flushes its pending terms into a new segment at the start of
// every statement after one that wrote it, and before a write whose rowid
// is below the last one's, so a transaction of many small statements
// writes a segment, and merges, for nearly every statement. Between these
// two calls, inside the caller's transaction, the triggers keep
// `fts_labels` as always but log what they would write to the index; the
// second writes the log's net change, every delete and then every insert
// in rowid order, and puts the triggers back. No other connection sees
// the triggers away.
WikiResult<void> defer_fts_writes(Connection& conn);
WikiResult<void> write_deferred_fts(Connection& conn);

}  // namespace wiki
