/*
 * Cuts both lists of a search result to the limit, first noting whether either held more, since
 * resizing loses that.
 */
#include "wiki_engine/query/search_limits.h"

namespace wiki {

void cut_to_limit(UnifiedSearchResult& result, uint32_t limit) {
  result.has_more = result.pages.size() > limit || result.blocks.size() > limit;
  if (result.pages.size() > limit) result.pages.resize(limit);
  if (result.blocks.size() > limit) result.blocks.resize(limit);
  result.limit = limit;
  result.next_limit = next_search_limit(limit);
}

}  // namespace wiki
