#include "wiki_engine/query/unified_search.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "query/page_search.h"
#include "store/properties_table.h"
#include "store/refs_table.h"
#include "wiki_engine/query/block_search.h"
#include "wiki_engine/query/fts_query.h"
#include "wiki_engine/query/search_limits.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

// What one call compares every page and hit with, worked out once.
struct Request {
  const UnifiedSearchQuery& query;
  uint32_t limit = kSearchDefaultLimit;
  std::string needle;             // lower-cased trimmed text; empty: no text test
  std::vector<std::string> tags;  // normalized; empty: no tag filter
};

// Whether block `id` holds a row of `sql`, which takes the id and then
// `key` and `value` (the value only when given): one indexed lookup in
// place of reading the whole block.
WikiResult<bool> block_has(StatementCache& statements, const char* sql, std::string_view id,
                           std::string_view key, const std::optional<std::string>& value) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(sql));
  WIKI_TRY(stmt->bind(1, id));
  WIKI_TRY(stmt->bind(2, key));
  if (value) WIKI_TRY(stmt->bind(3, *value));
  return stmt->step();
}

// Whether a hit of the block search stays: the full-text path of that search
// applies no filters, so each is checked here. A block gone since it was
// found has no property or tag left and is dropped.
WikiResult<bool> hit_matches_query(StatementCache& statements, const SearchHit& hit,
                                   const Request& request) {
  const UnifiedSearchQuery& query = request.query;
  if (query.kind && hit.block.kind != *query.kind) return false;
  if (query.page_kind && hit.page_kind != *query.page_kind) return false;
  if (!request.needle.empty() && !contains_lowered(hit_match_text(hit), request.needle))
    return false;
  const std::string& id = hit.block.id;
  if (const std::optional<PropertyFilter>& property = query.property) {
    const char* sql = property->value ? properties_table::kHasKeyValue : properties_table::kHasKey;
    WIKI_ASSIGN_OR_RETURN(bool has, block_has(statements, sql, id, property->key, property->value));
    if (!has) return false;
  }
  for (const std::string& tag : request.tags) {
    WIKI_ASSIGN_OR_RETURN(bool has,
                          block_has(statements, refs_table::kHasTag, id, tag, std::nullopt));
    if (!has) return false;
  }
  return true;
}

SearchQuery block_query(const Request& request) {
  const UnifiedSearchQuery& query = request.query;
  SearchQuery blocks;
  if (query.fts) blocks.fts = fts_terms(*query.fts);
  if (!request.tags.empty()) blocks.tags = request.tags;
  blocks.property = query.property;
  blocks.kind = query.kind;
  blocks.page_kind = query.page_kind;
  // Hits the re-check drops are made up from a wider pool; without a text
  // the block search applies every filter itself and the re-check drops
  // none, so one hit past the limit is all it needs.
  blocks.limit = blocks.fts ? unified_candidate_limit(request.limit) : request.limit + 1;
  return blocks;
}

WikiResult<std::vector<SearchHit>> matching_hits(Connection& conn, const Request& request) {
  StatementCache statements(conn);
  return search_blocks(conn, block_query(request), request.limit + 1,
                       [&](const SearchHit& hit) -> WikiResult<bool> {
                         return hit_matches_query(statements, hit, request);
                       });
}

}  // namespace

std::string normalized_tag(std::string_view tag) {
  std::string_view trimmed = trim_unicode(tag);
  trimmed.remove_prefix(std::min(trimmed.find_first_not_of('#'), trimmed.size()));
  return std::string(trimmed);
}

WikiResult<UnifiedSearchResult> search_unified(const WikiIndex& index,
                                               const UnifiedSearchQuery& query) {
  Request request{query, unified_search_limit(query), {}, {}};
  if (query.fts) request.needle = lower_unicode(trim_unicode(*query.fts));
  if (query.tags) {
    for (const std::string& tag : *query.tags) request.tags.push_back(normalized_tag(tag));
  }
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  UnifiedSearchResult result;
  const bool filtered = query.kind || !request.tags.empty() || query.property;
  if (query.include_pages.value_or(true) && !filtered) {
    WIKI_ASSIGN_OR_RETURN(
        result.pages, search_pages(conn.get(), query.page_kind, request.needle, request.limit + 1));
  }
  if (query.include_blocks.value_or(true)) {
    WIKI_ASSIGN_OR_RETURN(result.blocks, matching_hits(conn.get(), request));
  }
  // Each list was read one past the limit: an entry there means more.
  cut_to_limit(result, request.limit);
  return result;
}

}  // namespace wiki
