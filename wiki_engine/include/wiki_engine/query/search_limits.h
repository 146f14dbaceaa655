// How many results a search gives: every default, bound and step of the
// search limits lives here, so that callers send what a person asked for
// and the engine alone clamps it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "wiki_engine/records/search.h"

namespace wiki {

constexpr uint32_t kSearchDefaultLimit = 50;
// A search by filters lists rather than ranks: a longer first page.
constexpr uint32_t kFilteredSearchDefaultLimit = 100;
constexpr uint32_t kSearchMaxLimit = 300;
// How far each request for more results raises the limit.
constexpr uint32_t kSearchLimitStep = 50;
// The unified search ranks four blocks for each one it keeps, so that the
// hits its re-check drops are made up, but never fewer than this.
constexpr uint32_t kMinSearchCandidates = 50;

// The block search's limit: as asked, 0 included (no hits), the default
// when unset. No upper bound: the caller asked for that many.
constexpr uint32_t block_search_limit(std::optional<uint32_t> asked) {
  return asked.value_or(kSearchDefaultLimit);
}

// Whether a unified request narrows blocks beyond their text.
constexpr bool has_search_filters(const UnifiedSearchQuery& query) {
  return query.kind || query.page_kind || query.property || (query.tags && !query.tags->empty());
}

// The unified search's limit L: as asked within 1..kSearchMaxLimit; when
// unset, the filtered default for a request with filters, else the default.
constexpr uint32_t unified_search_limit(const UnifiedSearchQuery& query) {
  const uint32_t fallback =
      has_search_filters(query) ? kFilteredSearchDefaultLimit : kSearchDefaultLimit;
  return std::clamp(query.limit.value_or(fallback), 1u, kSearchMaxLimit);
}

// The limit a request for more results than L asks for; none once L is the
// largest.
constexpr std::optional<uint32_t> next_search_limit(uint32_t limit) {
  if (limit >= kSearchMaxLimit) return std::nullopt;
  return std::min(limit + kSearchLimitStep, kSearchMaxLimit);
}

// The block candidates ranked for L hits: 4 x L within
// kMinSearchCandidates..kSearchMaxLimit, and always one more than L, which
// tells whether more hits exist.
constexpr uint32_t unified_candidate_limit(uint32_t limit) {
  return std::max(std::clamp(4 * limit, kMinSearchCandidates, kSearchMaxLimit), limit + 1);
}

// A unified result whose lists were read one entry past `limit`, cut to
// `limit`: `has_more` tells whether either list had an entry there, and
// `limit` and `next_limit` are set from `limit`.
void cut_to_limit(UnifiedSearchResult& result, uint32_t limit);

}  // namespace wiki
