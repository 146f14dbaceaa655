// The JSON form of an outline node: its block in the Block form and its
// child nodes, recursively.
#pragma once

#include <string_view>
#include <tuple>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/block_json.h"
#include "wiki_engine/records/outline.h"

namespace wiki {

template <>
struct RecordTraits<OutlineNode> {
  static constexpr std::string_view name = "OutlineNode";
  static inline const auto fields = std::make_tuple(field("block", &OutlineNode::block),
                                                    field("children", &OutlineNode::children));
};

}  // namespace wiki
