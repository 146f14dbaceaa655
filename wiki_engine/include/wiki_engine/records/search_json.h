// JSON forms of the search requests and results. Every request field may be
// left out of an object; the array forms give every field, null for none.
#pragma once

#include <string_view>
#include <tuple>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/block_json.h"
#include "wiki_engine/records/enums_json.h"
#include "wiki_engine/records/page_json.h"
#include "wiki_engine/records/search.h"

namespace wiki {

// Ties the search requests and their results to JSON keys. A request arrives as one of the two
// query records, with the property filter nested inside it, and the unified result goes out with
// its pages and hits nested in turn. The tables for pages and blocks and the enumeration texts
// come from the included headers, which is why those are needed here. Members listed with
// optional_field() are the ones that may be none.
template <>
struct RecordTraits<PropertyFilter> {
  static constexpr std::string_view name = "PropertyFilter";
  // {"key":"status"} matches on the key alone, while adding "value":"done" asks for that exact
  // value. The key itself is required.
  static inline const auto fields = std::make_tuple(
      field("key", &PropertyFilter::key), optional_field("value", &PropertyFilter::value));
};

template <>
struct RecordTraits<SearchQuery> {
  static constexpr std::string_view name = "SearchQuery";
  // Since every member may be none, {} is a valid query without conditions. Note that kind is a
  // BlockKind enumeration while page_kind is plain text.
  static inline const auto fields = std::make_tuple(
      optional_field("fts", &SearchQuery::fts), optional_field("tags", &SearchQuery::tags),
      optional_field("property", &SearchQuery::property),
      optional_field("kind", &SearchQuery::kind),
      optional_field("page_kind", &SearchQuery::page_kind),
      optional_field("limit", &SearchQuery::limit));
};

template <>
struct RecordTraits<UnifiedSearchQuery> {
  static constexpr std::string_view name = "UnifiedSearchQuery";
  // The two include flags are optional instead of plain bools so that a missing key stays none,
  // which counts as true; a bool starting as false would turn a request that names neither into
  // one that wants nothing.
  static inline const auto fields =
      std::make_tuple(optional_field("fts", &UnifiedSearchQuery::fts),
                      optional_field("tags", &UnifiedSearchQuery::tags),
                      optional_field("property", &UnifiedSearchQuery::property),
                      optional_field("kind", &UnifiedSearchQuery::kind),
                      optional_field("page_kind", &UnifiedSearchQuery::page_kind),
                      optional_field("limit", &UnifiedSearchQuery::limit),
                      optional_field("include_pages", &UnifiedSearchQuery::include_pages),
                      optional_field("include_blocks", &UnifiedSearchQuery::include_blocks));
};

template <>
struct RecordTraits<SearchHit> {
  static constexpr std::string_view name = "SearchHit";
  // The counts of properties and references travel as fields of their own because the nested block
  // comes without those lists.
  static inline const auto fields = std::make_tuple(
      field("block", &SearchHit::block), field("page_title", &SearchHit::page_title),
      optional_field("page_kind", &SearchHit::page_kind),
      field("verification", &SearchHit::verification),
      field("review_risk", &SearchHit::review_risk),
      optional_field("parent_heading", &SearchHit::parent_heading),
      field("src_line", &SearchHit::src_line), field("props_count", &SearchHit::props_count),
      field("refs_count", &SearchHit::refs_count), field("score", &SearchHit::score),
      field("highlights", &SearchHit::highlights));
};

template <>
struct RecordTraits<UnifiedSearchResult> {
  static constexpr std::string_view name = "UnifiedSearchResult";
  // At the largest limit next_limit is none, so a client should test it itself and not infer it
  // from has_more.
  static inline const auto fields = std::make_tuple(
      field("pages", &UnifiedSearchResult::pages), field("blocks", &UnifiedSearchResult::blocks),
      field("has_more", &UnifiedSearchResult::has_more),
      field("limit", &UnifiedSearchResult::limit),
      optional_field("next_limit", &UnifiedSearchResult::next_limit));
};

}  // namespace wiki
