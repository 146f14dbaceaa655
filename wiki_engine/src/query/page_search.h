// The page side of the unified search: the pages, in id order, of one
// page kind and whose match text (page_match_text) holds a lower-cased
// needle. SQL narrows the pages to candidates (beyond the first few
// hundred pages, through the indexes of their lowered match text: its
// trigrams, and the pairs of its CJK characters for a needle of one or
// two of them); each
// candidate is then tested by the exact rule, so only candidates are read
// whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "wiki_engine/records/page.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// At most `limit` pages. With `page_kind`, only pages whose kind text is
// exactly it (a page without kind never); with a non-empty `needle`, only
// pages whose match text, lower-cased by the full Unicode mapping, holds
// it. An unreadable candidate row fails the search.
WikiResult<std::vector<Page>> search_pages(Connection& conn,
                                           const std::optional<std::string>& page_kind,
                                           std::string_view needle, uint32_t limit);

}  // namespace wiki
