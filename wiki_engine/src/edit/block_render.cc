/*
 * Turns one block operation and its children into Markdown by recursion. render_block_markdown
 * first has render_own_lines write the block by its kind, which passes a paragraph of several
 * lines on to render_split_paragraph; then it adds the properties, then renders each child into a
 * result of its own and appends that. The text and the id lists of RenderedBlock grow together, so
 * code that writes an anchor must also record its id, or the lists would no longer match the text.
 */
#include "block_render.h"

#include <algorithm>

#include "wiki_engine/edit/lines.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

void append_anchored(std::string& out, std::string_view indent, std::string_view line,
                     std::string_view id) {
  out.append(indent).append(line).append(" ^").append(id).append("\n");
}

bool is_list_line(std::string_view trimmed) {
  return trimmed.size() >= 2 && trimmed.substr(0, 2) == "- ";
}

// A paragraph whose text has several lines becomes several blocks: runs of
// "- " lines become list items, other runs paragraphs, blank lines end a
// run. The first run keeps `id`; every other block gets a fresh one.
void render_split_paragraph(std::string_view id, std::string_view content, std::string_view indent,
                            RenderedBlock& out) {
  std::vector<std::vector<std::string_view>> groups;
  bool group_is_list = false;
  bool open = false;
  for (std::string_view line : split_lines(content)) {
    const std::string_view trimmed = trim_unicode(line);
    if (trimmed.empty()) {
      open = false;
      continue;
    }
    const bool list = is_list_line(trimmed);
    // A new group starts after a blank line or where list and prose lines meet, so "a", "b", "- x"
    // gives the groups [a, b] and [- x]. A blank line only clears `open`, so several in a row
    // leave no empty group and lines.front() below always has a line to return.
    if (!open || list != group_is_list) {
      groups.emplace_back();
      group_is_list = list;
      open = true;
    }
    groups.back().push_back(trimmed);
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::vector<std::string_view>& lines = groups[g];
    const std::string group_id = g == 0 ? std::string(id) : new_block_id();
    if (is_list_line(lines.front())) {
      for (size_t i = 0; i < lines.size(); ++i) {
        // Each list line is a block with its own anchor, and the group's id goes to the last one.
        // For a first group of "- x" and "- y", x gets a fresh id and y keeps `id`.
        const std::string line_id = i + 1 == lines.size() ? group_id : new_block_id();
        append_anchored(out.markdown, indent, lines[i], line_id);
        out.ids.push_back(line_id);
      }
    } else {
      for (size_t i = 0; i + 1 < lines.size(); ++i) {
        out.markdown.append(indent).append(lines[i]).append("\n");
      }
      append_anchored(out.markdown, indent, lines.back(), group_id);
      out.ids.push_back(group_id);
    }
    out.markdown += "\n";
  }
}

void render_own_lines(std::string_view id, const WriteBlockOp& op, std::string_view indent,
                      RenderedBlock& out) {
  std::string& md = out.markdown;
  const std::string_view trimmed = trim_unicode(op.content);
  if (op.kind == BlockKind::Paragraph && trimmed.find('\n') != std::string_view::npos) {
    render_split_paragraph(id, trimmed, indent, out);
    return;
  }
  out.ids.emplace_back(id);
  switch (op.kind) {
    case BlockKind::Heading: {
      // A missing level counts as 1, and the clamp turns 0 into 1 and 9 into 6.
      const int level = std::clamp<int>(op.heading_level.value_or(1), 1, 6);
      append_anchored(md, indent, std::string(level, '#') + " " + std::string(trimmed), id);
      break;
    }
    case BlockKind::Paragraph:
      append_anchored(md, indent, trimmed, id);
      break;
    case BlockKind::ListItem:
      append_anchored(md, indent, "- " + std::string(trimmed), id);
      break;
    case BlockKind::Code:
      // The code is written as given: neither trimmed nor indented. The
      // anchor gets a line of its own: text after a closing fence would
      // leave the block open and swallow the rest of the page.
      md.append(indent).append("```").append(op.code_lang.value_or("")).append("\n");
      md.append(op.content).append("\n");
      md.append(indent).append("```\n");
      md.append(indent).append("^").append(id).append("\n");
      break;
    case BlockKind::Quote:
      for (std::string_view line : split_lines(op.content)) {
        md.append(indent).append("> ").append(line).append("\n");
      }
      // The anchor ends the last quote line; an empty quote writes nothing.
      if (!md.empty()) {
        // Takes back the line feed of the last quote line, so that the anchor lands on that line
        // and not below it.
        md.pop_back();
        md.append(" ^").append(id).append("\n");
      }
      break;
    case BlockKind::Table:
      md.append(indent).append(op.content).append("\n");
      md.append(indent).append("^").append(id).append("\n");
      break;
    case BlockKind::Image:
      append_anchored(md, indent,
                      "![" + std::string(trimmed) + "](" + op.media_path.value_or("") + ")", id);
      break;
    case BlockKind::Math:
      md.append(indent).append("$$\n");
      md.append(indent).append(trimmed).append("\n");
      append_anchored(md, indent, "$$", id);
      break;
  }
}

}  // namespace

bool children_keep_indent(BlockKind kind) {
  return kind == BlockKind::Heading || kind == BlockKind::Image || kind == BlockKind::Math;
}

BlockKind kind_under(BlockKind parent, BlockKind kind) {
  const bool text = kind == BlockKind::Paragraph || kind == BlockKind::Heading;
  return parent == BlockKind::ListItem && text ? BlockKind::ListItem : kind;
}

RenderedBlock render_block_markdown(std::string_view id, const WriteBlockOp& op,
                                    std::string_view indent) {
  RenderedBlock out;
  render_own_lines(id, op, indent, out);
  if (!op.properties.empty()) {
    // A split paragraph already ends in a blank line, while a heading, for instance, ends in a
    // single line feed. The test avoids a second blank line before the first property.
    const bool blank_line_ends =
        out.markdown.size() >= 2 && out.markdown.compare(out.markdown.size() - 2, 2, "\n\n") == 0;
    if (!blank_line_ends) out.markdown += "\n";
    for (const auto& [key, value] : op.properties) {
      out.markdown.append(indent).append(key).append(":: ").append(value).append("\n\n");
    }
  }
  const std::string child_indent =
      std::string(indent) + (children_keep_indent(op.kind) ? "" : "  ");
  for (const WriteBlockOp& child : op.children) {
    // The child is copied because its kind may change. The recursion sees the new kind, so a
    // heading written as a list item also indents its own children by two spaces and turns a
    // paragraph among them into a list item.
    WriteBlockOp placed = child;
    placed.kind = kind_under(op.kind, child.kind);
    RenderedBlock rendered = render_block_markdown(new_block_id(), placed, child_indent);
    out.markdown += rendered.markdown;
    std::vector<std::string> entry = std::move(rendered.ids);
    // The deeper call has already flattened each of these entries, so appending them in turn puts
    // the child's whole subtree into one entry. If child A holds B and B holds C, the entry is A,
    // B, C.
    for (std::vector<std::string>& nested : rendered.child_ids) {
      entry.insert(entry.end(), nested.begin(), nested.end());
    }
    out.child_ids.push_back(std::move(entry));
  }
  return out;
}

}  // namespace wiki
