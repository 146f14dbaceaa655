#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "block_lines.h"
#include "block_render.h"
#include "page_lines.h"
#include "read_back.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/block_meta.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/indexer/page_upsert.h"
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
  BlockKind parent_kind = BlockKind::Paragraph;
};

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
  placement.parent_kind = blocks[*parent].kind;
  // Indented as its siblings are, tabs included, so that it stands among
  // them and not above or below them.
  for (size_t i = *parent + 1; i < blocks.size(); ++i) {
    if (blocks[i].parent != *parent || blocks[i].kind != BlockKind::ListItem) continue;
    const size_t line = first_line_of(blocks[i]);
    if (line < count) placement.indent = std::string(leading_whitespace(lines[line]));
    break;
  }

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

// The line that ends just before `r` (a line start, or the text's end)
// and the one that starts at it, each blank or not; false where none.
bool line_before_is(std::string_view text, size_t r, bool blank) {
  if (r == 0) return false;
  const size_t end = text[r - 1] == '\n' ? r - 1 : r;
  const size_t start = end == 0 ? 0 : text.rfind('\n', end - 1) + 1;
  return is_blank_line(text.substr(start, end - start)) == blank;
}

bool line_at_is_text(std::string_view text, size_t r) {
  if (r >= text.size()) return false;
  const size_t end = std::min(text.find('\n', r), text.size());
  return !is_blank_line(text.substr(r, end - r));
}

// `text` with `block` (its lines ending with the page's line end) put at
// `r`, on a line of its own and with an empty line before or after it as
// asked.
std::string with_block_at(std::string_view text, size_t r, std::string_view block,
                          std::string_view cr, bool blank_before, bool blank_after) {
  const std::string line_end = std::string(cr) + "\n";
  std::string out(text.substr(0, r));
  if (r > 0 && text[r - 1] != '\n') out += line_end;
  if (blank_before) out += line_end;
  out.append(block);
  if (blank_after) out += line_end;
  out.append(text.substr(r));
  return out;
}

// The page with the rendered block inserted as tight as its place stands:
// no empty line between the items of a tight list, one after the block
// where one stands before it. Empty lines are added only where the block
// would otherwise run into a neighbour; none where it still would.
std::optional<std::string> insert_rendered(std::string_view text, const ParsedPage& parsed,
                                           size_t r, std::string_view markdown,
                                           const std::vector<std::string>& written) {
  std::string_view core = markdown;
  while (core.ends_with("\n\n")) core.remove_suffix(1);
  const std::string_view cr = line_end_cr(text);
  std::string block = with_line_ends(core, cr);
  if (block.empty() || block.back() != '\n') block += std::string(cr) + "\n";
  const bool text_before = line_before_is(text, r, false);
  const bool text_after = line_at_is_text(text, r);
  const bool spaced = line_before_is(text, r, true) && text_after;
  const std::pair<bool, bool> tries[] = {
      {false, spaced}, {text_before, spaced}, {false, text_after}, {text_before, text_after}};
  for (const auto& [before, after] : tries) {
    std::string candidate = with_block_at(text, r, block, cr, before, after);
    if (reads_back(parsed, "", parse_page(candidate), written)) return candidate;
  }
  return std::nullopt;
}

WikiResult<void> check_op_properties(const WriteBlockOp& op) {
  WIKI_TRY(check_property_list(op.properties));
  for (const WriteBlockOp& child : op.children) WIKI_TRY(check_op_properties(child));
  return {};
}

// The page file back as it was before a write: its old text, or no file.
WikiResult<void> restore_page(const WikiIndex& index, const std::filesystem::path& file,
                              const std::optional<std::string>& old_text) {
  index.record_written_path(file);
  if (old_text) {
    WIKI_TRY(write_file_atomic(file, *old_text));
  } else {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
  WIKI_TRY(upsert_page(index, file));
  return {};
}

// Written on the page's re-index transaction, so a block is never indexed
// without the metadata asked for it.
WikiResult<void> record_metas(Connection& conn, const WriteBlockOp& op,
                              const RenderedBlock& rendered) {
  if (op.meta) {
    for (const std::string& id : rendered.ids) WIKI_TRY(write_block_meta(conn, id, *op.meta));
  }
  // A direct child's metadata covers its whole subtree.
  const size_t n = std::min(op.children.size(), rendered.child_ids.size());
  for (size_t i = 0; i < n; ++i) {
    if (!op.children[i].meta) continue;
    for (const std::string& id : rendered.child_ids[i]) {
      WIKI_TRY(write_block_meta(conn, id, *op.children[i].meta));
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
  WriteBlockOp placed = op;
  if (under_parent) placed.kind = kind_under(placement.parent_kind, op.kind);
  RenderedBlock rendered = render_block_markdown(id, placed, placement.indent);
  std::vector<std::string> written = rendered.ids;
  for (const std::vector<std::string>& child : rendered.child_ids) {
    written.insert(written.end(), child.begin(), child.end());
  }
  std::optional<std::string> new_text =
      insert_rendered(text, parsed, placement.offset, rendered.markdown, written);
  if (!new_text) return failure(WikiError::other(would_not_read_back_text(id)));

  if (!op.dry_run && file.has_parent_path()) WIKI_TRY(create_dirs(file.parent_path()));
  const WithPageRows metas = [&](Connection& conn) { return record_metas(conn, op, rendered); };
  WikiResult<EditCommit> commit =
      commit_page_edit(index, file, text, std::move(*new_text), op.dry_run, metas);
  if (!commit.ok()) {
    // A command that fails leaves the page as it was: the rows were rolled
    // back, and the file may already hold the new text.
    if (!op.dry_run) (void)restore_page(index, file, existing);
    return failure(commit.error());
  }
  return WriteBlockResult{id, std::move(commit->diff), !op.dry_run};
}

}  // namespace wiki
