// Where a block stands in its page's lines. Line numbers here are 0-based
// indexes into the lines split_page_lines makes of the page text (page_lines.h);
// ParsedBlock::src_line is 1-based.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/parser/parsed_page.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The end of a span that runs to the end of the file; callers clamp it to
// the number of lines.
inline constexpr size_t kToEndOfFile = std::numeric_limits<size_t>::max();

struct LineSpan {
  size_t first = 0;
  size_t end = 0;  // exclusive
};

// The 0-based first line of a parsed block (a src_line of 0 counts as 0).
size_t first_line_of(const ParsedBlock& block);

// The index of the first parsed block whose id is `id`, byte for byte.
std::optional<size_t> find_parsed_block(const std::vector<ParsedBlock>& blocks,
                                        std::string_view id);

// The lines of the block `id`: its own lines (up to its first child or the
// next block), or with `with_descendants` its whole subtree.
// BlockNotFound carrying `id` when no parsed block has that id.
WikiResult<LineSpan> block_line_span(const std::vector<ParsedBlock>& blocks, std::string_view id,
                                     bool with_descendants);

// The white space that begins `line`, as written (tabs stay tabs).
std::string_view leading_whitespace(std::string_view line);

// The run of fence characters that opens a fenced code block, if `line`
// opens one: three or more backticks or tildes after the indentation.
std::optional<std::string_view> code_fence(std::string_view line);

// The white space a line needs to stand in the block's container (the list
// item it is in, or the page) as a paragraph, not as indented code: the
// block's own indentation, written as spaces for code, and for an indented
// code block four columns less, and less the white space its code text
// begins with. `first_line` is the block's first line.
std::string container_indent(const ParsedBlock& block, std::string_view first_line);

// Empty once white space is trimmed from both ends.
bool is_blank_line(std::string_view line);

// True when `line` ends with the anchor of `id` (the anchor rule, not a
// mention of the id anywhere in the line).
bool line_anchors(std::string_view line, std::string_view id);

// The "key:: value" lines folded into the paragraph `id` as its properties
// (the lines that end its own lines), the first of its own lines, and what
// ends its last own line from its anchor on; no lines when the block is no
// such paragraph or the page does not hold it.
struct FoldedProperties {
  LineSpan lines;
  size_t own_first = 0;
  std::string anchor_suffix;
};
FoldedProperties folded_properties(const ParsedPage& parsed, const std::vector<std::string>& lines,
                                   std::string_view id);

}  // namespace wiki
