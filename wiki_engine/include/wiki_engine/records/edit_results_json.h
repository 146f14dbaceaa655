// JSON forms of the edit replies: objects with their keys in declaration
// order, written by the record codec.
#pragma once

#include <string_view>
#include <tuple>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/edit_results.h"

namespace wiki {

// Only this reply's own three members are listed, so the caller learns the new block's id but not
// its page. A dry run is told apart by committed being false.
template <>
struct RecordTraits<WriteBlockResult> {
  static constexpr std::string_view name = "WriteBlockResult";
  static inline const auto fields = std::make_tuple(
      field("block_id", &WriteBlockResult::block_id), field("diff", &WriteBlockResult::diff),
      field("committed", &WriteBlockResult::committed));
};

// Read the two flags together: a dry run of a real edit gives committed false and changed true, an
// edit that alters nothing gives false for both, and committed true implies changed true.
template <>
struct RecordTraits<BlockEditResult> {
  static constexpr std::string_view name = "BlockEditResult";
  static inline const auto fields = std::make_tuple(
      field("page", &BlockEditResult::page), field("block_id", &BlockEditResult::block_id),
      field("diff", &BlockEditResult::diff), field("committed", &BlockEditResult::committed),
      field("changed", &BlockEditResult::changed));
};

// The keys from and to are fixed by these literals, independent of the member names.
template <>
struct RecordTraits<RenamePageResult> {
  static constexpr std::string_view name = "RenamePageResult";
  static inline const auto fields =
      std::make_tuple(field("from", &RenamePageResult::from), field("to", &RenamePageResult::to),
                      field("moved_assets", &RenamePageResult::moved_assets),
                      field("rewritten_refs", &RenamePageResult::rewritten_refs));
};

// inbound_refs is a count, not a list, so the reply tells how many references there were but not
// where they are.
template <>
struct RecordTraits<DeletePageResult> {
  static constexpr std::string_view name = "DeletePageResult";
  static inline const auto fields =
      std::make_tuple(field("page", &DeletePageResult::page),
                      field("deleted_assets", &DeletePageResult::deleted_assets),
                      field("inbound_refs", &DeletePageResult::inbound_refs));
};

}  // namespace wiki
