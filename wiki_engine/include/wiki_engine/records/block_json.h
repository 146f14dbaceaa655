// JSON forms of Block and BlockMeta: compact text (keys in declaration
// order), generic value (keys in byte order, confidence widened) and
// reading from text, one record or a list of them.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/block.h"
#include "wiki_engine/records/enums_json.h"
#include "wiki_engine/records/page_json.h"

namespace wiki {

// The keys are the string literals, so renaming a C++ member leaves the JSON unchanged, while a
// new member is not carried until it gets an entry here. The optional_field entries match the
// std::optional members one for one; source and verification are plain fields and use the texts
// from enums_json.h.
template <>
struct RecordTraits<BlockMeta> {
  static constexpr std::string_view name = "BlockMeta";
  static inline const auto fields =
      std::make_tuple(field("block_id", &BlockMeta::block_id), field("source", &BlockMeta::source),
                      optional_field("source_doc", &BlockMeta::source_doc),
                      optional_field("source_locator", &BlockMeta::source_locator),
                      optional_field("model_id", &BlockMeta::model_id),
                      optional_field("confidence", &BlockMeta::confidence),
                      field("verification", &BlockMeta::verification),
                      optional_field("agent_session_id", &BlockMeta::agent_session_id),
                      optional_field("reviewed_by", &BlockMeta::reviewed_by),
                      optional_field("reviewed_at", &BlockMeta::reviewed_at),
                      field("created_at", &BlockMeta::created_at));
};

// Block::anchored has no entry, so JSON does not carry it: a block written with true reads back
// with its initial false. Since children holds Blocks again, these traits apply at every level of
// the tree, and meta goes through the BlockMeta traits above.
template <>
struct RecordTraits<Block> {
  static constexpr std::string_view name = "Block";
  // Tuple order is key order in compact text. The defaulted entries stand last, from the
  // fourteenth on; an entry inserted before them moves every later one.
  static inline const auto fields = std::make_tuple(
      field("id", &Block::id), field("page_id", &Block::page_id),
      optional_field("parent_id", &Block::parent_id), field("position", &Block::position),
      field("depth", &Block::depth), field("kind", &Block::kind),
      optional_field("heading_level", &Block::heading_level),
      optional_field("code_lang", &Block::code_lang),
      optional_field("media_path", &Block::media_path), field("content", &Block::content),
      field("src_line", &Block::src_line), field("created_at", &Block::created_at),
      field("updated_at", &Block::updated_at), defaulted_field("children", &Block::children),
      defaulted_field("properties", &Block::properties), defaulted_field("refs", &Block::refs),
      defaulted_field("meta", &Block::meta));
};

void write_block_json(const Block& block, std::string& out);
// Byte order puts "children" ahead of "id", so do not compare this form with the compact text as
// strings.
JsonValue block_to_value(const Block& block);
Result<Block, std::string> block_from_json(std::string_view text);
Result<std::vector<Block>, std::string> blocks_from_json(std::string_view text);

void write_block_meta_json(const BlockMeta& meta, std::string& out);
// Widening keeps the float's exact value: a confidence of 0.1f becomes about 0.100000001490116,
// not 0.1.
JsonValue block_meta_to_value(const BlockMeta& meta);
Result<BlockMeta, std::string> block_meta_from_json(std::string_view text);
Result<std::vector<BlockMeta>, std::string> block_metas_from_json(std::string_view text);

}  // namespace wiki
