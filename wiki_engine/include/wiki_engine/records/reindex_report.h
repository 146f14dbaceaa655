// What a rescan of the wiki folder did: the counts of a sync or a rebuild.
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>

#include "wiki_engine/json/record.h"

namespace wiki {

struct ReindexReport {
  uint64_t scanned = 0;    // Markdown files found and indexed, whatever the outcome
  uint64_t unchanged = 0;  // ... whose content hash was unchanged
  uint64_t updated = 0;    // ... whose rows were replaced
  uint64_t deleted = 0;    // pages removed because no file was found for them
  uint64_t errors = 0;     // files that failed to index
  uint64_t blocks = 0;     // blocks rows written
  uint64_t refs = 0;       // refs rows written
};

template <>
struct RecordTraits<ReindexReport> {
  static constexpr std::string_view name = "ReindexReport";
  static inline const auto fields = std::make_tuple(
      field("scanned", &ReindexReport::scanned), field("unchanged", &ReindexReport::unchanged),
      field("updated", &ReindexReport::updated), field("deleted", &ReindexReport::deleted),
      field("errors", &ReindexReport::errors), field("blocks", &ReindexReport::blocks),
      field("refs", &ReindexReport::refs));
};

}  // namespace wiki
