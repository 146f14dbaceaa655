// The size of the wiki at a glance: counts of the index's rows.
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>

#include "wiki_engine/json/record.h"

namespace wiki {

struct WikiStats {
  uint32_t pages = 0;
  uint32_t blocks = 0;
  uint32_t refs = 0;
  uint32_t dead_refs = 0;  // references not resolved, of every kind
  // Pages flagged with unanchored blocks; a parse error alone is not.
  uint32_t unanchored_pages = 0;
  // Pages by stored kind; a page outside the kind folders is in none.
  uint32_t daily = 0;
  uint32_t concepts = 0;
  uint32_t sources = 0;
  uint32_t generic = 0;
  uint32_t raw = 0;

  bool operator==(const WikiStats&) const = default;
};

template <>
struct RecordTraits<WikiStats> {
  static constexpr std::string_view name = "WikiStats";
  static inline const auto fields = std::make_tuple(
      field("pages", &WikiStats::pages), field("blocks", &WikiStats::blocks),
      field("refs", &WikiStats::refs), field("dead_refs", &WikiStats::dead_refs),
      field("unanchored_pages", &WikiStats::unanchored_pages), field("daily", &WikiStats::daily),
      field("concepts", &WikiStats::concepts), field("sources", &WikiStats::sources),
      field("generic", &WikiStats::generic), field("raw", &WikiStats::raw));
};

}  // namespace wiki
