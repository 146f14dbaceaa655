// The page parser's result: a page's title, front matter and its blocks in
// document order with their tree links, as handed to page indexing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wiki_engine/json/value.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/records/page.h"

namespace wiki {

struct ParsedBlock {
  std::optional<size_t> parent;  // index into ParsedPage::blocks
  std::string id;
  std::string content;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<Ref> refs;
  std::optional<std::string> code_lang;
  std::optional<std::string> media_path;
  uint32_t position = 0;  // among the blocks sharing `parent`
  uint32_t depth = 0;
  uint32_t src_line = 0;  // 1-based line of the page file
  std::optional<uint8_t> heading_level;
  bool anchored = false;  // id taken from an anchor in the page
  BlockKind kind = BlockKind::Paragraph;
};

struct ParsedPage {
  std::string title;                // empty when the text names none
  std::vector<ParsedBlock> blocks;  // a parent always precedes its children
  JsonValue frontmatter;            // null when absent or unreadable
  bool has_unanchored_blocks = false;
};

}  // namespace wiki
