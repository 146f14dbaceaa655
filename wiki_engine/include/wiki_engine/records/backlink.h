// One reference that points at an asked target: the block that holds it
// (its row alone), the title of that block's page, and the reference's kind
// and text as written.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/block.h"
#include "wiki_engine/records/block_json.h"
#include "wiki_engine/records/enums_json.h"

namespace wiki {

struct Backlink {
  Block src_block;
  std::string page_title;
  RefKind kind = RefKind::BlockRef;
  std::string raw_text;
};

template <>
struct RecordTraits<Backlink> {
  static constexpr std::string_view name = "Backlink";
  static inline const auto fields = std::make_tuple(
      field("src_block", &Backlink::src_block), field("page_title", &Backlink::page_title),
      field("kind", &Backlink::kind), field("raw_text", &Backlink::raw_text));
};

}  // namespace wiki
