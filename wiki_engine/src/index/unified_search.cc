/*
 * Answers one query with two separate lists, pages and blocks, each cut to the same limit.
 * search_unified first reduces the query to a Request, so that both halves test against the same
 * lowered text and cleaned tags. Pages are filtered in memory from the full page list, while
 * blocks come as candidates from the block search and are checked again one by one. Both halves
 * read through one pooled connection, and an error in either fails the whole call.
 */
#include "index/unified_search.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "index/block_search.h"
#include "index/query_pages.h"
#include "wiki_engine/index/fts_query.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

constexpr uint32_t kDefaultLimit = 50;
constexpr uint32_t kMaxLimit = 300;
// Floor of the candidate pool for blocks, which is four times the limit: a limit of 5 gives 20,
// raised to 50; 20 gives 80; 100 gives 400, cut to kMaxLimit.
constexpr uint32_t kMinCandidates = 50;

// What one call compares every page and hit with, worked out once.
struct Request {
  // Held by reference, so the caller's query must outlive the request.
  const UnifiedSearchQuery& query;
  uint32_t limit = kDefaultLimit;
  std::string needle;             // lower-cased trimmed text; empty: no text test
  std::vector<std::string> tags;  // normalized; empty: no tag filter
};

bool page_matches(const Page& page, const Request& request) {
  if (request.query.page_kind) {
    // A page without a kind fails any kind filter.
    if (!page.kind || to_text(*page.kind) != *request.query.page_kind) return false;
  }
  return request.needle.empty() || contains_lowered(page_match_text(page), request.needle);
}

WikiResult<std::vector<Page>> matching_pages(Connection& conn, const Request& request) {
  WIKI_ASSIGN_OR_RETURN(std::vector<Page> pages, list_pages(conn));
  std::vector<Page> kept;
  for (Page& page : pages) {
    if (kept.size() >= request.limit) break;
    if (page_matches(page, request)) kept.push_back(std::move(page));
  }
  return kept;
}

bool has_property(const Block& block, const PropertyFilter& filter) {
  return std::any_of(block.properties.begin(), block.properties.end(), [&](const auto& p) {
    // Without a value in the filter, having the key is enough.
    return p.first == filter.key && (!filter.value || p.second == *filter.value);
  });
}

bool has_tag(const Block& block, const std::string& tag) {
  return std::any_of(block.refs.begin(), block.refs.end(),
                     [&](const Ref& ref) { return ref.kind == RefKind::Tag && ref.target == tag; });
}

// Whether a hit of the block search stays: the full-text path of that search
// applies no filters, so each is checked here. A block gone since it was
// found is dropped; any other failed read fails the search.
WikiResult<bool> hit_matches_query(Connection& conn, const SearchHit& hit, const Request& request) {
  const UnifiedSearchQuery& query = request.query;
  if (query.kind && hit.block.kind != *query.kind) return false;
  if (query.page_kind && hit.page_kind != *query.page_kind) return false;
  if (!request.needle.empty() && !contains_lowered(hit_match_text(hit), request.needle))
    return false;
  // The hit itself has answered everything so far; only a property or tag filter costs a read of
  // the block.
  if (!query.property && request.tags.empty()) return true;
  WikiResult<Block> block = get_block(conn, hit.block.id, false);
  if (!block.ok()) {
    if (block.error().kind == WikiErrorKind::BlockNotFound) return false;
    return failure(std::move(block).error());
  }
  if (query.property && !has_property(*block, *query.property)) return false;
  // Every requested tag must be among the block's references, letter case included.
  return std::all_of(request.tags.begin(), request.tags.end(),
                     [&](const std::string& tag) { return has_tag(*block, tag); });
}

SearchQuery block_query(const Request& request) {
  const UnifiedSearchQuery& query = request.query;
  SearchQuery blocks;
  if (query.fts) blocks.fts = fts_terms(*query.fts);
  if (!request.tags.empty()) blocks.tags = request.tags;
  blocks.property = query.property;
  blocks.kind = query.kind;
  blocks.page_kind = query.page_kind;
  // Hits the re-check drops are made up from a wider pool.
  blocks.limit = std::clamp(4 * request.limit, kMinCandidates, kMaxLimit);
  return blocks;
}

WikiResult<std::vector<SearchHit>> matching_hits(Connection& conn, const Request& request) {
  WIKI_ASSIGN_OR_RETURN(std::vector<SearchHit> hits, search_blocks(conn, block_query(request)));
  std::vector<SearchHit> kept;
  for (SearchHit& hit : hits) {
    // Checked before the match test, so no block is read once the limit is reached.
    if (kept.size() >= request.limit) break;
    WIKI_ASSIGN_OR_RETURN(bool matches, hit_matches_query(conn, hit, request));
    if (matches) kept.push_back(std::move(hit));
  }
  return kept;
}

}  // namespace

std::string normalized_tag(std::string_view tag) {
  std::string_view trimmed = trim_unicode(tag);
  trimmed.remove_prefix(std::min(trimmed.find_first_not_of('#'), trimmed.size()));
  return std::string(trimmed);
}

WikiResult<UnifiedSearchResult> search_unified(const WikiIndex& index,
                                               const UnifiedSearchQuery& query) {
  // A limit of 0 becomes 1 and one above 300 becomes 300.
  Request request{query, std::clamp(query.limit.value_or(kDefaultLimit), 1u, kMaxLimit), {}, {}};
  if (query.fts) request.needle = lower_unicode(trim_unicode(*query.fts));
  if (query.tags) {
    for (const std::string& tag : *query.tags) request.tags.push_back(normalized_tag(tag));
  }
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  UnifiedSearchResult result;
  // Kind, tag and property filters describe blocks, so any of them leaves the page list empty;
  // page_kind does not, as pages have it too.
  const bool filtered = query.kind || !request.tags.empty() || query.property;
  if (query.include_pages.value_or(true) && !filtered) {
    WIKI_ASSIGN_OR_RETURN(result.pages, matching_pages(conn.get(), request));
  }
  if (query.include_blocks.value_or(true)) {
    WIKI_ASSIGN_OR_RETURN(result.blocks, matching_hits(conn.get(), request));
  }
  return result;
}

}  // namespace wiki
