// Bulk upkeep of the full-text table: the rows the block triggers would
// write, produced in one statement, and the repair of databases whose
// triggers predate the rowid-keyed form.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Both run inside the caller's transaction, so no other connection ever
// sees `blocks` without its triggers.
WikiResult<void> drop_fts_triggers(Connection& conn);
WikiResult<void> create_fts_triggers(Connection& conn);

// Writes the fts row of every block that has none, with the contents
// `blocks_ai` followed by the tag refresh would give it.
WikiResult<void> insert_missing_fts_rows(Connection& conn);

// A database whose triggers key fts by the unindexed block_id column gets
// the current triggers, and its fts rows are re-keyed by their blocks'
// rowids with their contents unchanged. Does nothing to a database without
// old triggers.
WikiResult<void> repair_fts_keys(Connection& conn);

}  // namespace wiki
