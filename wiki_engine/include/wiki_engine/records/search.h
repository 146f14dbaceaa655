// The search requests and their results. SearchQuery asks the block search
// for a full-text match or, without a text, for blocks by filters;
// UnifiedSearchQuery adds whether pages and blocks are wanted. A field left
// unset is no condition.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wiki_engine/records/block.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/records/page.h"

namespace wiki {

// A block property: the key alone, or the key with one exact value.
struct PropertyFilter {
  std::string key;
  std::optional<std::string> value;
};

struct SearchQuery {
  std::optional<std::string> fts;
  std::optional<std::vector<std::string>> tags;
  std::optional<PropertyFilter> property;
  std::optional<BlockKind> kind;
  std::optional<std::string> page_kind;
  std::optional<uint32_t> limit;
};

struct UnifiedSearchQuery {
  std::optional<std::string> fts;
  std::optional<std::vector<std::string>> tags;
  std::optional<PropertyFilter> property;
  std::optional<BlockKind> kind;
  std::optional<std::string> page_kind;
  std::optional<uint32_t> limit;
  std::optional<bool> include_pages;   // none counts as true
  std::optional<bool> include_blocks;  // none counts as true
};

// One block found: its row (no children, properties, refs or meta), where
// it stands and how far it can be trusted. `score` is the bm25 rank of a
// full-text hit (lower is better) and 0.0 for a hit by filters.
struct SearchHit {
  Block block;
  std::string page_title;
  std::optional<std::string> page_kind;
  std::string verification;
  bool review_risk = false;
  std::optional<std::string> parent_heading;
  uint32_t src_line = 0;
  uint32_t props_count = 0;
  uint32_t refs_count = 0;
  double score = 0.0;
  std::vector<std::string> highlights;
};

// `has_more`: a page or block beyond `limit` matched too, so asking for
// `next_limit` (none at the largest limit) gives more.
struct UnifiedSearchResult {
  std::vector<Page> pages;
  std::vector<SearchHit> blocks;
  bool has_more = false;
  uint32_t limit = 0;  // the limit applied
  std::optional<uint32_t> next_limit;
};

// The texts a search text is looked for in, each part on a line of its own
// and not yet lower-cased: a page's title, id and front matter as compact
// JSON ("null" without front matter); a hit's page title, page id, block id
// and block content.
std::string page_match_text(const Page& page);
std::string hit_match_text(const SearchHit& hit);

}  // namespace wiki
