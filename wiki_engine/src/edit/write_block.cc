#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "block_lines.h"
#include "block_render.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/block_meta.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/parser/front_matter.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the rendered block goes: a byte offset into the page text and the
// indentation of its lines.
struct Placement {
  size_t offset = 0;
  std::string indent;
};

bool children_keep_indent(BlockKind kind) {
  return kind == BlockKind::Heading || kind == BlockKind::Image || kind == BlockKind::Math;
}

// The byte offset of the start of 0-based line `line`; the text's length
// when it has fewer lines.
size_t line_offset(std::string_view text, size_t line) {
  size_t offset = 0;
  for (size_t i = 0; i < line; ++i) {
    const size_t lf = text.find('\n', offset);
    if (lf == std::string_view::npos) return text.size();
    offset = lf + 1;
  }
  return offset;
}

// The first line after the front matter (0 without one).
size_t first_body_line(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  return split_front_matter(text).line_count;
}

// The index of the target of `after` / `before` under a parent, which
// must be one of the parent's direct children.
WikiResult<size_t> check_direct_child(const std::vector<ParsedBlock>& blocks, size_t parent,
                                      std::string_view target) {
  const std::optional<size_t> found = find_parsed_block(blocks, target);
  if (!found) return failure(WikiError::block_not_found(std::string(target)));
  if (blocks[*found].parent != parent) {
    return failure(WikiError::other(fmt::format(
        "target block {} is not a direct child of parent {}", target, blocks[parent].id)));
  }
  return *found;
}

WikiResult<Placement> place_under_parent(std::string_view text, const ParsedPage& parsed,
                                         std::string_view parent_id, const InsertPos& position) {
  const std::vector<ParsedBlock>& blocks = parsed.blocks;
  const std::optional<size_t> parent = find_parsed_block(blocks, parent_id);
  if (!parent) return failure(WikiError::block_not_found(std::string(parent_id)));
  const std::vector<std::string_view> lines = split_lines(text);
  const size_t count = lines.size();
  const size_t p = first_line_of(blocks[*parent]);
  const std::string_view base = p < count ? leading_whitespace(lines[p]) : std::string_view();
  Placement placement;
  placement.indent = std::string(base) + (children_keep_indent(blocks[*parent].kind) ? "" : "  ");

  size_t target = 0;
  switch (position.type) {
    case InsertPosType::First: {
      std::optional<size_t> first_child;
      for (size_t i = *parent + 1; i < blocks.size(); ++i) {
        if (blocks[i].parent == *parent) {
          first_child = i;
          break;
        }
      }
      if (first_child) {
        target = first_line_of(blocks[*first_child]);
      } else {
        target = *parent + 1 < blocks.size() ? first_line_of(blocks[*parent + 1]) : count;
        target = std::min(target, count);
      }
      break;
    }
    case InsertPosType::Last: {
      WIKI_ASSIGN_OR_RETURN(LineSpan span, block_line_span(blocks, parent_id, true));
      target = std::min(span.end, count);
      break;
    }
    case InsertPosType::After: {
      WIKI_ASSIGN_OR_RETURN(size_t sibling, check_direct_child(blocks, *parent, position.id));
      WIKI_ASSIGN_OR_RETURN(LineSpan span, block_line_span(blocks, blocks[sibling].id, true));
      target = std::min(span.end, count);
      break;
    }
    case InsertPosType::Before: {
      WIKI_ASSIGN_OR_RETURN(size_t sibling, check_direct_child(blocks, *parent, position.id));
      target = first_line_of(blocks[sibling]);
      break;
    }
  }
  placement.offset = line_offset(text, target);
  return placement;
}

// The 0-based line that ends with the anchor of `id`, for an id written in
// the file that the parser does not give a block of its own (two anchored
// lines of one paragraph).
std::optional<size_t> anchor_line(std::string_view text, std::string_view id) {
  const std::vector<std::string_view> lines = split_lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (line_anchors(lines[i], id)) return i;
  }
  return std::nullopt;
}

// At page level a sibling is found by its anchor. A block goes before its
// first line or after its whole subtree, so its children stay its own; an
// id not on the page sends the block to the end (after) or the start of
// the body (before).
Placement place_at_page_level(std::string_view text, const ParsedPage& parsed,
                              const InsertPos& position) {
  Placement placement;
  const size_t body = first_body_line(text);
  switch (position.type) {
    case InsertPosType::First:
      placement.offset = line_offset(text, body);
      break;
    case InsertPosType::Last:
      placement.offset = text.size();
      break;
    case InsertPosType::After: {
      if (WikiResult<LineSpan> span = block_line_span(parsed.blocks, position.id, true);
          span.ok()) {
        placement.offset = span->end == kToEndOfFile ? text.size() : line_offset(text, span->end);
      } else if (std::optional<size_t> line = anchor_line(text, position.id)) {
        placement.offset = line_offset(text, *line + 1);
      } else {
        placement.offset = text.size();
      }
      break;
    }
    case InsertPosType::Before: {
      if (WikiResult<LineSpan> span = block_line_span(parsed.blocks, position.id, false);
          span.ok()) {
        placement.offset = line_offset(text, span->first);
      } else if (std::optional<size_t> line = anchor_line(text, position.id)) {
        placement.offset = line_offset(text, *line);
      } else {
        placement.offset = line_offset(text, body);
      }
      break;
    }
  }
  return placement;
}

// The block stands between empty lines, also when appended at the end: a
// paragraph directly below another would run on as part of it and take
// the other's anchor.
std::string insert_rendered(std::string_view text, size_t r, std::string block) {
  const size_t n = text.size();
  if (block.empty() || block.back() != '\n') block += '\n';
  std::string before;
  if (r > 0 && text[r - 1] != '\n') before += '\n';
  // An empty line already there may end with "\r\n".
  const bool blank_line_before =
      r >= 2 && text[r - 1] == '\n' &&
      (text[r - 2] == '\n' || (r >= 3 && text[r - 2] == '\r' && text[r - 3] == '\n'));
  if (r > 0 && !blank_line_before) before += '\n';
  const bool ends_blank = block.size() >= 2 && block.compare(block.size() - 2, 2, "\n\n") == 0;
  if (r < n && text[r] != '\n' && !ends_blank) block += '\n';
  std::string out;
  out.reserve(n + before.size() + block.size());
  out.append(text.substr(0, r)).append(before).append(block).append(text.substr(r));
  return out;
}

WikiResult<void> check_op_properties(const WriteBlockOp& op) {
  WIKI_TRY(check_property_list(op.properties));
  for (const WriteBlockOp& child : op.children) WIKI_TRY(check_op_properties(child));
  return {};
}

WikiResult<void> record_metas(const WikiIndex& index, const WriteBlockOp& op,
                              const RenderedBlock& rendered) {
  if (op.meta) {
    for (const std::string& id : rendered.ids) WIKI_TRY(set_block_meta(index, id, *op.meta));
  }
  // A direct child's metadata covers its whole subtree.
  const size_t n = std::min(op.children.size(), rendered.child_ids.size());
  for (size_t i = 0; i < n; ++i) {
    if (!op.children[i].meta) continue;
    for (const std::string& id : rendered.child_ids[i]) {
      WIKI_TRY(set_block_meta(index, id, *op.children[i].meta));
    }
  }
  return {};
}

}  // namespace

WikiResult<WriteBlockResult> write_block(const WikiIndex& index, const WriteBlockOp& op) {
  WIKI_TRY(validate_page_path(op.page));
  WIKI_TRY(check_op_properties(op));
  // Held across processes from the read to the re-index; the file is
  // refused when a link would take it out of the root.
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), op.page));
  WIKI_ASSIGN_OR_RETURN(const std::filesystem::path file,
                        page_file_inside_root(index.root(), op.page));
  // Only a missing file is an empty page; anything unreadable is an error,
  // so a page is never overwritten with what could not be read.
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> existing, read_text_file_if_exists(file));
  const std::string text = existing.value_or("");
  std::optional<std::string_view> expected;
  if (op.expected_hash) expected = *op.expected_hash;
  WIKI_TRY(check_expected_hash(op.page, text, expected));

  const ParsedPage parsed = parse_page(text);
  const std::string id = new_block_id();
  const bool under_parent = op.parent && !trim_unicode(*op.parent).empty();
  Placement placement;
  if (under_parent) {
    WIKI_ASSIGN_OR_RETURN(placement, place_under_parent(text, parsed, *op.parent, op.position));
  } else {
    placement = place_at_page_level(text, parsed, op.position);
  }
  RenderedBlock rendered = render_block_markdown(id, op, placement.indent);
  std::string new_text = insert_rendered(text, placement.offset, rendered.markdown);

  if (!op.dry_run && file.has_parent_path()) WIKI_TRY(create_dirs(file.parent_path()));
  WIKI_ASSIGN_OR_RETURN(EditCommit commit,
                        commit_page_edit(index, file, text, std::move(new_text), op.dry_run));
  if (op.dry_run) return WriteBlockResult{id, std::move(commit.diff), false};
  WIKI_TRY(record_metas(index, op, rendered));
  return WriteBlockResult{id, std::move(commit.diff), true};
}

}  // namespace wiki
