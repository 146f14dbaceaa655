/*
 * Gives blocks and their metadata plain functions over the shared JSON templates. Either record
 * can be written as text, turned into a JsonValue, or parsed from text, alone or as a list, and a
 * parse returns the records or an error string.
 */
#include "wiki_engine/records/block_json.h"

namespace wiki {

void write_block_json(const Block& block, std::string& out) { write_json_text(block, out); }
JsonValue block_to_value(const Block& block) { return to_json_value(block); }
Result<Block, std::string> block_from_json(std::string_view text) {
  return read_json_text<Block>(text);
}
Result<std::vector<Block>, std::string> blocks_from_json(std::string_view text) {
  return read_json_text<std::vector<Block>>(text);
}

void write_block_meta_json(const BlockMeta& meta, std::string& out) { write_json_text(meta, out); }
JsonValue block_meta_to_value(const BlockMeta& meta) { return to_json_value(meta); }
Result<BlockMeta, std::string> block_meta_from_json(std::string_view text) {
  return read_json_text<BlockMeta>(text);
}
Result<std::vector<BlockMeta>, std::string> block_metas_from_json(std::string_view text) {
  return read_json_text<std::vector<BlockMeta>>(text);
}

}  // namespace wiki
