#include <string>
#include <utility>
#include <vector>

#include "block_lines.h"
#include "block_page.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/util/lines.h"

namespace wiki {
namespace {

using Lines = std::vector<std::string>;

std::ptrdiff_t at(size_t line) { return static_cast<std::ptrdiff_t>(line); }

// The block's lines in the current text, the end clamped to the file.
struct BlockLines {
  BlockPage page;
  Lines lines;
  LineSpan span;
};

WikiResult<BlockLines> open_block_lines(const WikiIndex& index, std::string_view block_id,
                                        const std::optional<std::string>& expected_hash,
                                        bool include_children) {
  WIKI_ASSIGN_OR_RETURN(BlockPage page, open_block_page(index, block_id, expected_hash));
  WIKI_ASSIGN_OR_RETURN(LineSpan span,
                        block_line_span(page.parsed.blocks, block_id, include_children));
  Lines lines = collect_owned_lines(page.text);
  span.end = std::min(span.end, lines.size());
  return BlockLines{std::move(page), std::move(lines), span};
}

// The rebuilt text; a text that ended with a line feed keeps one unless
// nothing is left.
std::string rebuilt_text(const Lines& lines, std::string_view old_text) {
  std::string text = join_lines(lines, false);
  if (!text.empty() && !old_text.empty() && old_text.back() == '\n') text += '\n';
  return text;
}

WikiResult<size_t> move_insertion_line(const BlockLines& b, const InsertPos& position) {
  const size_t moved = b.span.end - b.span.first;
  switch (position.type) {
    case InsertPosType::First:
      return size_t{0};
    case InsertPosType::Last:
      return b.lines.size() - moved;
    case InsertPosType::After: {
      WIKI_ASSIGN_OR_RETURN(LineSpan target,
                            block_line_span(b.page.parsed.blocks, position.id, true));
      return check_move_target(std::min(target.end, b.lines.size()), b.span.first, b.span.end);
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

WikiResult<size_t> check_move_target(size_t candidate, size_t first, size_t end) {
  if (first <= candidate && candidate < end) {
    return failure(WikiError::other("cannot move a block relative to itself or its children"));
  }
  return candidate >= end ? candidate - (end - first) : candidate;
}

WikiResult<BlockEditResult> delete_block(const WikiIndex& index, const DeleteBlockOp& op) {
  WIKI_ASSIGN_OR_RETURN(
      BlockLines b, open_block_lines(index, op.block_id, op.expected_hash, op.include_children));
  b.lines.erase(b.lines.begin() + at(b.span.first), b.lines.begin() + at(b.span.end));
  return commit_block_edit(index, b.page, op.block_id, rebuilt_text(b.lines, b.page.text),
                           op.dry_run);
}

WikiResult<BlockEditResult> move_block(const WikiIndex& index, const MoveBlockOp& op) {
  WIKI_ASSIGN_OR_RETURN(
      BlockLines b, open_block_lines(index, op.block_id, op.expected_hash, op.include_children));
  WIKI_ASSIGN_OR_RETURN(size_t insert_at, move_insertion_line(b, op.position));
  // Back where it stood: nothing moves, and no separator is added.
  if (insert_at == b.span.first) {
    return commit_block_edit(index, b.page, op.block_id, b.page.text, op.dry_run);
  }
  Lines moved(std::make_move_iterator(b.lines.begin() + at(b.span.first)),
              std::make_move_iterator(b.lines.begin() + at(b.span.end)));
  b.lines.erase(b.lines.begin() + at(b.span.first), b.lines.begin() + at(b.span.end));
  if (!moved.empty()) {
    // A moved block stands between empty lines where its neighbours are text.
    if (insert_at > 0 && !is_blank_line(moved.front()) && !is_blank_line(b.lines[insert_at - 1])) {
      moved.insert(moved.begin(), std::string());
    }
    if (insert_at < b.lines.size() && !is_blank_line(moved.back()) &&
        !is_blank_line(b.lines[insert_at])) {
      moved.emplace_back();
    }
  }
  b.lines.insert(b.lines.begin() + at(insert_at), std::make_move_iterator(moved.begin()),
                 std::make_move_iterator(moved.end()));
  return commit_block_edit(index, b.page, op.block_id, rebuilt_text(b.lines, b.page.text),
                           op.dry_run);
}

}  // namespace wiki
