// Query planner statistics for the index database. Without them SQLite's
// planner answers "refs WHERE src_block = ? AND kind = 'tag'" (the fts
// triggers run it for every block written) through the index on `kind`,
// which holds a sixth of all references, instead of the one on
// `src_block`; indexing then grows with the square of the wiki.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Records that a reference kind matches a large share of the rows, unless
// statistics for it exist already. Run at open, before other connections
// prepare statements: creating the statistics table makes them reload it.
WikiResult<void> ensure_planner_stats(Connection& conn);

}  // namespace wiki
