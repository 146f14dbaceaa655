#include "store/blocks_table.h"

#include "wiki_engine/records/enums_json.h"

namespace wiki {

WikiResult<Block> block_from_row(const Row& row) {
  Block block;
  WIKI_ASSIGN_OR_RETURN(std::string kind, row.text("kind"));
  block.kind = parse_block_kind(kind).value_or(BlockKind::Paragraph);
  WIKI_ASSIGN_OR_RETURN(block.id, row.text("id"));
  WIKI_ASSIGN_OR_RETURN(block.page_id, row.text("page_id"));
  WIKI_ASSIGN_OR_RETURN(block.parent_id, row.optional_text("parent_id"));
  // Low bits kept without a range check, as stored.
  WIKI_ASSIGN_OR_RETURN(int64_t position, row.int64("position"));
  block.position = static_cast<uint32_t>(position);
  WIKI_ASSIGN_OR_RETURN(int64_t depth, row.int64("depth"));
  block.depth = static_cast<uint32_t>(depth);
  WIKI_ASSIGN_OR_RETURN(std::optional<int64_t> level, row.optional_int64("heading_level"));
  if (level) block.heading_level = static_cast<uint8_t>(*level);
  WIKI_ASSIGN_OR_RETURN(block.code_lang, row.optional_text("code_lang"));
  WIKI_ASSIGN_OR_RETURN(block.media_path, row.optional_text("media_path"));
  WIKI_ASSIGN_OR_RETURN(block.content, row.text("content"));
  WIKI_ASSIGN_OR_RETURN(int64_t src_line, row.int64("src_line"));
  block.src_line = static_cast<uint32_t>(src_line);
  WIKI_ASSIGN_OR_RETURN(block.created_at, row.int64("created_at"));
  WIKI_ASSIGN_OR_RETURN(block.updated_at, row.int64("updated_at"));
  WIKI_ASSIGN_OR_RETURN(int64_t anchored, row.int64("anchored"));
  block.anchored = anchored != 0;
  return block;
}

}  // namespace wiki
