#include <string>
#include <utility>
#include <vector>

#include "block_lines.h"
#include "block_page.h"
#include "block_render.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/util/lines.h"

namespace wiki {
namespace {

constexpr std::string_view kReviewNoteKey = "review_note";

// The stored properties to write back. The review note lives only in the
// database, so it goes back into the file only where the file has it.
PropertyList stored_properties(const BlockPage& page, std::string_view block_id) {
  bool file_has_note = false;
  if (std::optional<size_t> i = find_parsed_block(page.parsed.blocks, block_id)) {
    for (const auto& [key, value] : page.parsed.blocks[*i].properties) {
      if (key == kReviewNoteKey) file_has_note = true;
    }
  }
  PropertyList out;
  for (const auto& [key, value] : page.block.properties) {
    if (key == kReviewNoteKey && !file_has_note) continue;
    out.emplace_back(key, value);
  }
  return out;
}

// The block as it will be: the op's values where given, else the indexed.
WriteBlockOp merged_block(const BlockPage& page, const UpdateBlockOp& op) {
  const Block& b = page.block;
  WriteBlockOp out;
  out.page = b.page_id;
  out.parent = b.parent_id;
  out.kind = op.kind.value_or(b.kind);
  out.content = op.content.value_or(b.content);
  out.heading_level = op.heading_level ? op.heading_level : b.heading_level;
  out.code_lang = op.code_lang ? op.code_lang : b.code_lang;
  out.media_path = op.media_path ? op.media_path : b.media_path;
  out.properties = op.properties ? *op.properties : stored_properties(page, op.block_id);
  return out;
}

// `markdown` with `indent` before every line but the empty ones, the lines
// of code included: inside a list item a fence holds only lines indented
// into the item.
std::string indented(std::string_view markdown, std::string_view indent) {
  std::string out;
  for (std::string_view line : split_lines(markdown)) {
    if (!line.empty()) out.append(indent);
    out.append(line).append("\n");
  }
  return out;
}

}  // namespace

WikiResult<BlockEditResult> update_block(const WikiIndex& index, const UpdateBlockOp& op) {
  if (op.properties) WIKI_TRY(check_property_list(*op.properties));
  WIKI_ASSIGN_OR_RETURN(BlockPage page, open_block_page(index, op.block_id, op.expected_hash));
  WIKI_ASSIGN_OR_RETURN(LineSpan span, block_line_span(page.parsed.blocks, op.block_id, false));
  std::vector<std::string> lines = collect_owned_lines(page.text);
  span.end = std::min(span.end, lines.size());
  // The block keeps the white space it was indented with, tabs included,
  // so it stays in line with its children, whose lines are not touched; an
  // indented code block is written fenced at its container's indentation,
  // since fences indented as its code would be code themselves.
  const ParsedBlock& parsed =
      page.parsed.blocks[*find_parsed_block(page.parsed.blocks, op.block_id)];
  const std::string indent =
      span.first < lines.size() ? container_indent(parsed, lines[span.first]) : "";

  std::string markdown =
      indented(render_block_markdown(op.block_id, merged_block(page, op), "").markdown, indent);
  while (!markdown.empty() && markdown.back() == '\n') markdown.pop_back();
  std::vector<std::string> rendered = collect_owned_lines(markdown);
  if (span.end < lines.size() && !is_blank_line(lines[span.end]) && !rendered.empty() &&
      !is_blank_line(rendered.back())) {
    rendered.emplace_back();
  }
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span.first),
              lines.begin() + static_cast<std::ptrdiff_t>(span.end));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(span.first), rendered.begin(),
               rendered.end());
  const bool final_line_feed = !page.text.empty() && page.text.back() == '\n';
  return commit_block_edit(index, page, op.block_id, join_lines(lines, final_line_feed),
                           op.dry_run);
}

}  // namespace wiki
