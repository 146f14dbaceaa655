// The rank of a full-text hit: the SQL function wiki_bm25(fts), the same
// Okapi BM25 value as FTS5's own bm25(fts) with every column weighted
// alike (k1 1.2, b 0.75, the same IDF floor), computed in the same order
// so that it is the same double. It differs in one cost: bm25 reads each
// matching row's token count from the index with a statement of its own,
// which for a word in every row (a page-title word) is most of a search.
// wiki_bm25 keeps the counts it has read on its connection and reuses them
// while the database file is unchanged: any commit, on this connection or
// another, empties them, and inside a write transaction none are kept.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Adds wiki_bm25 to the connection, and wiki_cjk_bm25, the same rank of
// `fts_cjk` (cjk_pairs.h); their kept counts live and die with it.
WikiResult<void> register_search_rank(Connection& conn);

}  // namespace wiki
