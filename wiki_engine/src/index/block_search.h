// Block search over the index: with a text, the blocks whose full-text row
// matches it as an FTS5 query, best bm25 rank first; without one, the
// blocks that pass every filter given, most recently updated first. Each
// block found becomes a SearchHit with its context. Nothing here writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wiki_engine/index/engine.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// At most `limit` hits (50 when unset; 0 gives none). With `fts` the other
// filters are not applied. A text FTS5 rejects fails with the Sql error
// naming the query.
WikiResult<std::vector<SearchHit>> search_blocks(const WikiIndex& index, const SearchQuery& query);
WikiResult<std::vector<SearchHit>> search_blocks(Connection& conn, const SearchQuery& query);

// The hit for one found block: the nearest heading before it at the same or
// a smaller depth, its property and reference counts and its verification.
WikiResult<SearchHit> search_hit_context(StatementCache& statements, Block block,
                                         std::string page_title,
                                         std::optional<std::string> page_kind, double score);

}  // namespace wiki
