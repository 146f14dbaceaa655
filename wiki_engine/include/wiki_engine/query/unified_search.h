// Unified search: one request answered with the pages whose title, id or
// front matter hold the text and the blocks the block search finds, both
// narrowed by the same filters and cut to one limit. The text is a
// person's words, never an FTS5 expression: each word reaches the
// full-text match as a quoted term. Nothing here writes.
#pragma once

#include <string>
#include <vector>

#include "wiki_engine/records/search.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The limit L is unified_search_limit's (search_limits.h); each list is
// read one entry past it, so the result tells whether more exist. Pages
// are searched unless `include_pages` is false or a kind, tag or property
// filter is given; blocks unless `include_blocks` is false. Text tests
// ignore case by the full Unicode lower-case mapping.
WikiResult<UnifiedSearchResult> search_unified(const WikiIndex& index,
                                               const UnifiedSearchQuery& query);

// A request tag as the index stores tag targets: trimmed, leading "#"
// characters removed.
std::string normalized_tag(std::string_view tag);

}  // namespace wiki
