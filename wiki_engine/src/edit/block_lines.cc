/*
 * Turns a block id into a half-open range of page lines and reads from single lines the
 * indentation, fence or anchor they carry. Spans rest on list order and depth alone, so the parsed
 * blocks must come in page order. The text helpers build on one another: the fence test and the
 * container indentation both start from the leading white space.
 */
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
  // With blocks at depths 1, 2, 2, 1 on src_line 1 to 4, the first block spans [0, 1) alone and
  // [0, 3) with descendants. When nothing ends the span, `end` stays kToEndOfFile and must be
  // clamped before it is used as an index.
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
  // A blank line is all indentation. It returns before the pointer subtraction below, which needs
  // `rest` to point into `line`.
  if (rest.empty()) return line;
  return line.substr(0, static_cast<size_t>(rest.data() - line.data()));
}

std::optional<std::string_view> code_fence(std::string_view line) {
  const std::string_view rest = line.substr(leading_whitespace(line).size());
  if (rest.empty() || (rest[0] != '`' && rest[0] != '~')) return std::nullopt;
  const size_t run = rest.find_first_not_of(rest[0]);
  const size_t length = run == std::string_view::npos ? rest.size() : run;
  if (length < 3) return std::nullopt;
  // A backtick fence's info text holds no backtick.
  if (rest[0] == '`' && rest.substr(length).find('`') != std::string_view::npos) {
    return std::nullopt;
  }
  return rest.substr(0, length);
}

namespace {

// Columns of the spaces and tabs that begin `text`, a tab reaching the next
// multiple of four.
size_t indent_columns(std::string_view text) {
  size_t column = 0;
  for (char c : text) {
    if (c == ' ') {
      ++column;
    } else if (c == '\t') {
      // From column 1 a tab adds 3 and from column 4 it adds 4.
      column += 4 - column % 4;
    } else {
      break;
    }
  }
  return column;
}

}  // namespace

std::string container_indent(const ParsedBlock& block, std::string_view first_line) {
  if (block.kind != BlockKind::Code) return std::string(leading_whitespace(first_line));
  // Spaces for code: cmark-gfm takes a tab before a fence inside a list item
  // as fewer columns off the code's lines than off the fence.
  const size_t columns = indent_columns(first_line);
  if (code_fence(first_line)) return std::string(columns, ' ');
  // A first line at 8 columns whose content begins with 2 spaces gives 8 - (4 + 2) = 2 spaces. The
  // comparison keeps the unsigned subtraction from wrapping when the line has fewer columns than
  // that.
  const size_t code_columns = 4 + indent_columns(block.content);
  return std::string(columns > code_columns ? columns - code_columns : 0, ' ');
}

bool is_blank_line(std::string_view line) { return trim_unicode(line).empty(); }

bool line_anchors(std::string_view line, std::string_view id) {
  const std::optional<std::string> anchored = extract_anchor_id(line);
  return anchored && *anchored == id;
}

}  // namespace wiki
