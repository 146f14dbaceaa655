// The reply of the duplicate-anchor repair: the anchor as asked for, how
// many of its later occurrences got a fresh id, and those ids in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"

namespace wiki {

struct AnchorFixResult {
  std::string anchor;
  uint64_t changed = 0;
  std::vector<std::string> new_ids;
};

template <>
struct RecordTraits<AnchorFixResult> {
  static constexpr std::string_view name = "AnchorFixResult";
  static inline const auto fields = std::make_tuple(field("anchor", &AnchorFixResult::anchor),
                                                    field("changed", &AnchorFixResult::changed),
                                                    field("new_ids", &AnchorFixResult::new_ids));
};

}  // namespace wiki
