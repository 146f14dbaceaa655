/*
 * Deletes or moves a block as whole lines of its page. open_block_lines loads the page, finds the
 * block's line span and splits the text; the operation then edits that list of lines and joins it
 * again. Where text lines could run together, the outcome is parsed and compared with the blocks
 * from before, and empty lines are added only if it does not match. b.page keeps the old text and
 * blocks throughout, since the comparison needs them.
 */
#include <string>
#include <utility>
#include <vector>

#include "block_lines.h"
#include "block_page.h"
#include "page_lines.h"
#include "read_back.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/util/lines.h"

namespace wiki {
namespace {

using Lines = std::vector<std::string>;

std::ptrdiff_t at(size_t line) { return static_cast<std::ptrdiff_t>(line); }

// The block's lines in the current text, the end clamped to the file.
struct BlockLines {
  BlockPage page;
  PageLines lines;
  LineSpan span;
};

WikiResult<BlockLines> open_block_lines(const WikiIndex& index, std::string_view block_id,
                                        const std::optional<std::string>& expected_hash,
                                        bool include_children) {
  WIKI_ASSIGN_OR_RETURN(BlockPage page, open_block_page(index, block_id, expected_hash));
  WIKI_ASSIGN_OR_RETURN(LineSpan span,
                        block_line_span(page.parsed.blocks, block_id, include_children));
  PageLines lines = split_page_lines(page.text);
  span.end = std::min(span.end, lines.lines.size());
  return BlockLines{std::move(page), std::move(lines), span};
}

// The index returned counts lines as they stand once the block has been taken out. In a page of 10
// lines with [2, 5) moved, Last gives 10 - 3 = 7. After uses the target's span with its children,
// so the block lands below them; Before needs only the target's first line.
WikiResult<size_t> move_insertion_line(const BlockLines& b, const InsertPos& position) {
  const size_t moved = b.span.end - b.span.first;
  switch (position.type) {
    case InsertPosType::First:
      return size_t{0};
    case InsertPosType::Last:
      return b.lines.lines.size() - moved;
    case InsertPosType::After: {
      WIKI_ASSIGN_OR_RETURN(LineSpan target,
                            block_line_span(b.page.parsed.blocks, position.id, true));
      return check_move_target(std::min(target.end, b.lines.lines.size()), b.span.first,
                               b.span.end);
    }
    case InsertPosType::Before: {
      WIKI_ASSIGN_OR_RETURN(LineSpan target,
                            block_line_span(b.page.parsed.blocks, position.id, false));
      return check_move_target(target.first, b.span.first, b.span.end);
    }
  }
  return size_t{0};
}

}  // namespace

// Converts a line of the full page to one of the page without [first, end). With [2, 5) moved, 7
// becomes 4 and 5 becomes 2, while 1 stays 1 because lines before the block do not shift.
WikiResult<size_t> check_move_target(size_t candidate, size_t first, size_t end) {
  if (first <= candidate && candidate < end) {
    return failure(WikiError::other("cannot move a block relative to itself or its children"));
  }
  return candidate >= end ? candidate - (end - first) : candidate;
}

WikiResult<BlockEditResult> delete_block(const WikiIndex& index, const DeleteBlockOp& op) {
  WIKI_ASSIGN_OR_RETURN(
      BlockLines b, open_block_lines(index, op.block_id, op.expected_hash, op.include_children));
  Lines& lines = b.lines.lines;
  lines.erase(lines.begin() + at(b.span.first), lines.begin() + at(b.span.end));
  std::string new_text = b.lines.join();
  // The lines on either side of the gap meet: where they would run into
  // one another, an empty line keeps them apart.
  const size_t seam = b.span.first;
  // The bounds come first, since a block at the start or end of the page leaves at most one
  // neighbour. The parse comes last and runs only when both neighbours hold text.
  if (seam > 0 && seam < lines.size() && !is_blank_line(lines[seam - 1]) &&
      !is_blank_line(lines[seam]) &&
      !reads_back_without(b.page.parsed, b.span.first, b.span.end, parse_page(new_text))) {
    lines.insert(lines.begin() + at(seam), b.lines.line(""));
    new_text = b.lines.join();
  }
  return commit_block_edit(index, b.page, op.block_id, std::move(new_text), op.dry_run);
}

WikiResult<BlockEditResult> move_block(const WikiIndex& index, const MoveBlockOp& op) {
  WIKI_ASSIGN_OR_RETURN(
      BlockLines b, open_block_lines(index, op.block_id, op.expected_hash, op.include_children));
  WIKI_ASSIGN_OR_RETURN(size_t insert_at, move_insertion_line(b, op.position));
  // Back where it stood: nothing moves, and no separator is added.
  if (insert_at == b.span.first) {
    return commit_block_edit(index, b.page, op.block_id, b.page.text, op.dry_run);
  }
  Lines& lines = b.lines.lines;
  const Lines moved(lines.begin() + at(b.span.first), lines.begin() + at(b.span.end));
  lines.erase(lines.begin() + at(b.span.first), lines.begin() + at(b.span.end));
  // Each try below starts again from `rest`, so nothing of the first try carries over into the
  // second.
  const Lines rest = lines;
  // The block moves as tight as its new place stands; empty lines go on
  // either side only where it would otherwise run into a neighbour.
  for (bool separate : {false, true}) {
    Lines placed = moved;
    if (separate && !placed.empty()) {
      if (insert_at > 0 && !is_blank_line(placed.front()) && !is_blank_line(rest[insert_at - 1])) {
        placed.insert(placed.begin(), b.lines.line(""));
      }
      if (insert_at < rest.size() && !is_blank_line(placed.back()) &&
          !is_blank_line(rest[insert_at])) {
        placed.push_back(b.lines.line(""));
      }
    }
    lines = rest;
    lines.insert(lines.begin() + at(insert_at), placed.begin(), placed.end());
    std::string new_text = b.lines.join();
    // Placing x between a and b is tried as a, x, b and then as a, empty, x, empty, b. A text is
    // committed only if its blocks read back the same; when neither does, the function fails
    // without writing.
    if (same_blocks(b.page.parsed, parse_page(new_text))) {
      return commit_block_edit(index, b.page, op.block_id, std::move(new_text), op.dry_run);
    }
  }
  return failure(WikiError::other(would_not_read_back_text(op.block_id)));
}

}  // namespace wiki
