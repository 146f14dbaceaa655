#include "block_lines.h"

#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {

size_t first_line_of(const ParsedBlock& block) {
  return block.src_line == 0 ? 0 : block.src_line - 1;
}

std::optional<size_t> find_parsed_block(const std::vector<ParsedBlock>& blocks,
                                        std::string_view id) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].id == id) return i;
  }
  return std::nullopt;
}

WikiResult<LineSpan> block_line_span(const std::vector<ParsedBlock>& blocks, std::string_view id,
                                     bool with_descendants) {
  const std::optional<size_t> found = find_parsed_block(blocks, id);
  if (!found) return failure(WikiError::block_not_found(std::string(id)));
  const ParsedBlock& block = blocks[*found];
  LineSpan span{first_line_of(block), kToEndOfFile};
  for (size_t i = *found + 1; i < blocks.size(); ++i) {
    if (!with_descendants || blocks[i].depth <= block.depth) {
      span.end = first_line_of(blocks[i]);
      break;
    }
  }
  return span;
}

std::string_view leading_whitespace(std::string_view line) {
  const std::string_view rest = trim_unicode(line);
  if (rest.empty()) return line;
  return line.substr(0, static_cast<size_t>(rest.data() - line.data()));
}

bool is_blank_line(std::string_view line) { return trim_unicode(line).empty(); }

bool line_anchors(std::string_view line, std::string_view id) {
  const std::optional<std::string> anchored = extract_anchor_id(line);
  return anchored && *anchored == id;
}

}  // namespace wiki
