// Block: one node of a page's block tree (a row of `blocks` plus what the
// query layer gathers). BlockMeta: provenance and review state of a block
// (a row of `block_meta`), kept across re-indexing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wiki_engine/records/enums.h"
#include "wiki_engine/records/page.h"

namespace wiki {

struct BlockMeta {
  std::string block_id;
  Provenance source = Provenance::UserCreated;
  std::optional<std::string> source_doc;
  std::optional<std::string> source_locator;
  std::optional<std::string> model_id;
  std::optional<float> confidence;
  VerificationStatus verification = VerificationStatus::Unreviewed;
  std::optional<std::string> agent_session_id;
  std::optional<std::string> reviewed_by;
  std::optional<int64_t> reviewed_at;
  int64_t created_at = 0;
};

struct Block {
  std::string id;
  std::string page_id;
  std::optional<std::string> parent_id;
  uint32_t position = 0;
  uint32_t depth = 0;
  BlockKind kind = BlockKind::Paragraph;
  std::optional<uint8_t> heading_level;
  std::optional<std::string> code_lang;
  std::optional<std::string> media_path;
  std::string content;
  uint32_t src_line = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  // The block's file gives it an anchor: its id is not one the index drew
  // and passes on to the block that replaces it.
  bool anchored = false;
  std::vector<Block> children;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<Ref> refs;
  std::optional<BlockMeta> meta;
};

}  // namespace wiki
