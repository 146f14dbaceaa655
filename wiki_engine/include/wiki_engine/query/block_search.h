// Block search over the index: with a text, the blocks whose full-text row
// matches it as an FTS5 query, best bm25 rank first; without one, the
// blocks that pass every filter given, most recently updated first. Each
// block found becomes a SearchHit with its context. Nothing here writes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wiki_engine/records/search.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// At most `limit` hits (50 when unset; 0 gives none). With `fts` the other
// filters are not applied. A text FTS5 rejects fails with the Sql error
// naming the query.
WikiResult<std::vector<SearchHit>> search_blocks(const WikiIndex& index, const SearchQuery& query);
WikiResult<std::vector<SearchHit>> search_blocks(Connection& conn, const SearchQuery& query);

// The hits search_blocks gives, in its order, less those `keep` refuses,
// and no more than `want`: each hit's context is read only while fewer
// are kept, so a caller that narrows the hits reads none it drops. Here
// the filters apply with `fts` too, before the limit: the best `limit`
// matches among the blocks that pass them.
using KeepHit = std::function<WikiResult<bool>(const SearchHit&)>;
WikiResult<std::vector<SearchHit>> search_blocks(Connection& conn, const SearchQuery& query,
                                                 size_t want, const KeepHit& keep);

}  // namespace wiki
