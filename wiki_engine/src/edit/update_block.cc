#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "block_lines.h"
#include "block_page.h"
#include "block_render.h"
#include "page_lines.h"
#include "read_back.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/syntax/inline_refs.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view kReviewNoteKey = "review_note";

std::ptrdiff_t at(size_t line) { return static_cast<std::ptrdiff_t>(line); }

std::string_view trim_start(std::string_view text) {
  return text.substr(leading_whitespace(text).size());
}

// A line the parser folds into the block above as its properties: only
// "key:: value" pairs, after any "- " markers.
bool is_property_only_line(std::string_view line) {
  std::string_view trimmed = trim_unicode(line);
  while (trimmed.starts_with("- ")) trimmed = trim_unicode(trimmed.substr(2));
  return parse_property_line(trimmed).has_value();
}

// Where the block stands: its own construct [first, own_end), then the
// blank and property lines that belong to it up to `end` (its first child
// or the next block), the property lines among them [props_first,
// props_end) when there are any.
struct BlockRegion {
  size_t first = 0;
  size_t own_end = 0;
  size_t props_first = 0;
  size_t props_end = 0;
  size_t end = 0;
};

BlockRegion block_region(const Lines& lines, LineSpan span, std::string_view id) {
  BlockRegion r{span.first, span.end, span.end, span.end, span.end};
  size_t i = span.end;
  while (i > span.first + 1 &&
         (is_blank_line(lines[i - 1]) ||
          (is_property_only_line(lines[i - 1]) && !line_anchors(lines[i - 1], id)))) {
    --i;
  }
  r.own_end = i;
  for (size_t k = r.own_end; k < r.end; ++k) {
    if (is_blank_line(lines[k])) continue;
    if (r.props_first == r.end) r.props_first = k;
    r.props_end = k + 1;
  }
  if (r.props_first == r.end) r.props_first = r.props_end = r.own_end;
  return r;
}

// The properties as the op sets them; the review note lives only in the
// database and never goes into the file.
PropertyList file_properties(const PropertyList& properties) {
  PropertyList out;
  for (const auto& [key, value] : properties) {
    if (key != kReviewNoteKey) out.emplace_back(key, value);
  }
  return out;
}

std::string without_anchor(std::string_view text) {
  return std::string(trim_unicode(split_block_anchor(text).first));
}

// The list marker that begins `rest` ("- ", "1. ", "2) "), or none.
size_t list_marker_length(std::string_view rest) {
  if (rest.size() >= 2 && (rest[0] == '-' || rest[0] == '*' || rest[0] == '+') &&
      (rest[1] == ' ' || rest[1] == '\t')) {
    return 2;
  }
  const size_t digits = rest.find_first_not_of("0123456789");
  if (digits > 0 && digits <= 9 && digits + 1 < rest.size() &&
      (rest[digits] == '.' || rest[digits] == ')') &&
      (rest[digits + 1] == ' ' || rest[digits + 1] == '\t')) {
    return digits + 2;
  }
  return rest == "-" || rest == "*" || rest == "+" ? rest.size() : 0;
}

// The block's Markdown without the syntax of its kind: what a new kind
// wraps in its own. Links, emphasis and the rest of the inline source stay
// as written; the indexed text has lost them.
std::string inline_source(const ParsedBlock& block, const Lines& lines, size_t first,
                          size_t own_end) {
  if (block.kind == BlockKind::Code || block.kind == BlockKind::Math) return block.content;
  std::vector<std::string> parts;
  for (size_t i = first; i < own_end; ++i) {
    std::string_view rest = trim_unicode(line_body(lines[i]));
    if (rest.empty()) continue;
    switch (block.kind) {
      case BlockKind::Heading:
        if (i == first && rest.starts_with('#')) {
          rest = trim_unicode(rest.substr(rest.find_first_not_of('#') == std::string_view::npos
                                              ? rest.size()
                                              : rest.find_first_not_of('#')));
        } else if (i > first && rest.find_first_not_of("=-") == std::string_view::npos) {
          continue;  // a setext underline
        }
        break;
      case BlockKind::ListItem:
        if (i == first) rest = trim_unicode(rest.substr(list_marker_length(rest)));
        break;
      case BlockKind::Quote:
        while (rest.starts_with('>')) rest = trim_start(rest.substr(1));
        break;
      case BlockKind::Table:
        if (extract_anchor_id(rest) && rest.starts_with('^')) continue;  // its anchor line
        break;
      default:
        break;
    }
    parts.emplace_back(rest);
  }
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += parts[i];
  }
  return without_anchor(joined);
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

bool same_optional_text(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a.value_or("") == b.value_or("");
}

// The code text as the parser keeps it: trailing line feeds do not count.
std::string_view code_text(std::string_view content) {
  const size_t end = content.find_last_not_of('\n');
  return end == std::string_view::npos ? std::string_view() : content.substr(0, end + 1);
}

struct Change {
  bool rewrap = false;  // render the block anew in its (new) kind
  bool level = false;
  bool lang = false;
  bool path = false;
  bool properties = false;
  bool any() const { return rewrap || level || lang || path || properties; }
};

// The block's last own line without its anchor: the parser cuts the anchor
// before it reads a value there.
std::string unanchored_line(const Lines& lines, const BlockRegion& region, size_t i) {
  const std::string_view body = line_body(lines[i]);
  return i + 1 == region.own_end ? split_block_anchor(body).first : std::string(body);
}

// The "key:: value" lines that end a paragraph's own lines: its properties
// written in the paragraph itself, not its text; all of its lines in a
// paragraph made only of them.
LineSpan folded_property_lines(const ParsedBlock& block, const Lines& lines,
                               const BlockRegion& region) {
  LineSpan s{region.own_end, region.own_end};
  if (block.kind != BlockKind::Paragraph) return s;
  while (s.first > region.first &&
         parse_property_line(unanchored_line(lines, region, s.first - 1))) {
    --s.first;
  }
  return s;
}

// What ends the block's last own line from its anchor on, the white space
// before it included; empty without one.
std::string anchor_suffix(const Lines& lines, const BlockRegion& region, std::string_view id) {
  const std::string_view body = line_body(lines[region.own_end - 1]);
  if (!line_anchors(body, id)) return "";
  size_t start = body.rfind("^" + std::string(id));
  while (start > 0 && (body[start - 1] == ' ' || body[start - 1] == '\t')) --start;
  return std::string(body.substr(start));
}

// The block's property lines, those folded into its paragraph and those
// below its own lines: what an op's list replaces. Other lines of its text
// that read as properties stay part of its text.
PropertyList region_properties(const Lines& lines, const BlockRegion& region, LineSpan folded) {
  PropertyList out;
  for (size_t i = folded.first; i < folded.end; ++i) {
    if (std::optional<std::vector<Property>> pairs =
            parse_property_line(unanchored_line(lines, region, i))) {
      out.insert(out.end(), pairs->begin(), pairs->end());
    }
  }
  for (size_t i = region.props_first; i < region.props_end; ++i) {
    std::string_view trimmed = trim_unicode(lines[i]);
    while (trimmed.starts_with("- ")) trimmed = trim_unicode(trimmed.substr(2));
    if (std::optional<std::vector<Property>> pairs = parse_property_line(trimmed)) {
      out.insert(out.end(), pairs->begin(), pairs->end());
    }
  }
  return out;
}

Change change_of(const ParsedBlock& block, const PropertyList& properties,
                 const UpdateBlockOp& op) {
  Change c;
  const BlockKind kind = op.kind.value_or(block.kind);
  if (kind != block.kind) c.rewrap = true;
  if (op.content) {
    const bool same = kind == BlockKind::Code
                          ? code_text(*op.content) == block.content
                          : trim_unicode(*op.content) == std::string_view(block.content);
    if (!same) c.rewrap = true;
  }
  if (kind == BlockKind::Heading && op.heading_level) {
    c.level = std::clamp<int>(*op.heading_level, 1, 6) != block.heading_level.value_or(1);
  }
  if (kind == BlockKind::Code && op.code_lang) {
    c.lang = !same_optional_text(op.code_lang, block.code_lang);
  }
  if (kind == BlockKind::Image && op.media_path) {
    c.path = !same_optional_text(op.media_path, block.media_path);
  }
  if (op.properties) c.properties = file_properties(*op.properties) != properties;
  return c;
}

// The heading's own lines with `level` marks: an ATX heading's "#" run
// changed; a setext heading's underline written with the other character
// for levels 1 and 2, as long as it was, and its text lines made one ATX
// line for levels 3 to 6 (their soft breaks read as spaces either way).
// None for a heading on a list or quote line, or lines of neither form.
std::optional<Lines> with_level(const Lines& own, int level) {
  const std::string_view lead = leading_whitespace(own[0]);
  const std::string_view rest = std::string_view(own[0]).substr(lead.size());
  if (rest.starts_with('#')) {
    const size_t marks = rest.find_first_not_of('#');
    Lines out = own;
    out[0] = std::string(lead) + std::string(level, '#') +
             std::string(rest.substr(marks == std::string_view::npos ? rest.size() : marks));
    return out;
  }
  if (own.size() < 2 || list_marker_length(rest) > 0 || rest.starts_with('>')) return std::nullopt;
  const std::string_view underline = line_body(own.back());
  const size_t at = leading_whitespace(underline).size();
  const std::string_view marks = trim_unicode(underline.substr(at));
  if (marks.empty() || (marks[0] != '=' && marks[0] != '-') ||
      marks.find_first_not_of(marks[0]) != std::string_view::npos) {
    return std::nullopt;
  }
  if (level <= 2) {
    Lines out = own;
    std::fill_n(out.back().begin() + at, marks.size(), level == 1 ? '=' : '-');
    return out;
  }
  std::string line = std::string(lead) + std::string(level, '#');
  for (size_t i = 0; i + 1 < own.size(); ++i)
    line += " " + std::string(trim_unicode(line_body(own[i])));
  return Lines{line + std::string(std::string_view(own[0]).substr(line_body(own[0]).size()))};
}

// The opening fence with `lang` as its info's first word; other words of
// the info (an anchor) stay. None for an indented code block.
std::optional<std::string> with_lang(std::string_view line, std::string_view lang) {
  const std::optional<std::string_view> fence = code_fence(line);
  if (!fence) return std::nullopt;
  const size_t info_at = static_cast<size_t>(fence->data() + fence->size() - line.data());
  const std::string_view body = line_body(line);
  std::string_view info = trim_start(body.substr(info_at));
  if (!info.empty() && info[0] != '^') {
    const size_t word = info.find_first_of(" \t");
    info = word == std::string_view::npos ? std::string_view() : info.substr(word);
  }
  std::string out(body.substr(0, info_at));
  out.append(lang);
  if (!info.empty()) out.append(info[0] == ' ' || info[0] == '\t' ? "" : " ").append(info);
  return out + std::string(line.substr(body.size()));
}

// The image line with `path` as its target; none when the line holds no
// image written "![alt](target)" or "![[target]]".
std::optional<std::string> with_path(std::string_view line, std::string_view path) {
  const size_t image = line.find("![");
  if (image == std::string_view::npos) return std::nullopt;
  if (line.substr(image + 2).starts_with('[')) {
    const size_t close = line.find("]]", image + 3);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(0, image + 3)) + std::string(path) +
           std::string(line.substr(close));
  }
  const size_t open = line.find("](", image + 2);
  if (open == std::string_view::npos) return std::nullopt;
  const size_t target = open + 2;
  const size_t stop = line.find_first_of(" \t)", target);
  if (stop == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(0, target)) + std::string(path) + std::string(line.substr(stop));
}

// The block as the op renders it anew: its kind's template around the
// op's content or, without one, around the block's own inline source.
RenderedBlock rerender(const ParsedBlock& block, const UpdateBlockOp& op, const Lines& lines,
                       const BlockRegion& region, std::string_view indent) {
  WriteBlockOp w;
  w.kind = op.kind.value_or(block.kind);
  w.content = op.content ? *op.content : inline_source(block, lines, region.first, region.own_end);
  // A heading is one line: the lines of a paragraph it wraps run on as one.
  if (!op.content && w.kind == BlockKind::Heading)
    std::replace(w.content.begin(), w.content.end(), '\n', ' ');
  w.heading_level = op.heading_level ? op.heading_level : block.heading_level;
  w.code_lang = op.code_lang ? op.code_lang : block.code_lang;
  w.media_path = op.media_path ? op.media_path : block.media_path;
  RenderedBlock rendered = render_block_markdown(op.block_id, w, "");
  rendered.markdown = indented(rendered.markdown, indent);
  while (!rendered.markdown.empty() && rendered.markdown.back() == '\n') {
    rendered.markdown.pop_back();
  }
  return rendered;
}

// The block's new own lines, or none when the op asks for what its lines
// cannot say in place (then the block is rendered anew).
std::optional<Lines> changed_in_place(const Change& c, const UpdateBlockOp& op, const Lines& lines,
                                      const BlockRegion& region) {
  Lines own(lines.begin() + at(region.first), lines.begin() + at(region.own_end));
  if (c.level) {
    std::optional<Lines> leveled = with_level(own, std::clamp<int>(*op.heading_level, 1, 6));
    if (!leveled) return std::nullopt;
    own = std::move(*leveled);
  }
  if (c.lang) {
    std::optional<std::string> line = with_lang(own[0], *op.code_lang);
    if (!line) return std::nullopt;
    own[0] = std::move(*line);
  }
  if (c.path) {
    for (std::string& l : own) {
      if (l.find("![") == std::string::npos) continue;
      std::optional<std::string> line = with_path(l, *op.media_path);
      if (!line) return std::nullopt;
      l = std::move(*line);
      break;
    }
  }
  return own;
}

// The block is read back in the kind asked for; a paragraph may read as the
// image or formula its text is, and one split into several as any.
bool reads_as_kind(const ParsedPage& fresh, std::string_view id, BlockKind kind, bool split) {
  const std::optional<size_t> i = find_parsed_block(fresh.blocks, id);
  if (!i) return false;
  const BlockKind got = fresh.blocks[*i].kind;
  if (got == kind) return true;
  return kind == BlockKind::Paragraph &&
         (split || got == BlockKind::Image || got == BlockKind::Math);
}

// A heading whose level changed in place reads back at that level with
// its text as it was.
bool reads_at_level(const ParsedPage& fresh, const ParsedBlock& block, int level) {
  const std::optional<size_t> i = find_parsed_block(fresh.blocks, block.id);
  return i && fresh.blocks[*i].heading_level == level && fresh.blocks[*i].content == block.content;
}

}  // namespace

FoldedProperties folded_properties(const ParsedPage& parsed, const Lines& lines,
                                   std::string_view id) {
  FoldedProperties out;
  const WikiResult<LineSpan> found = block_line_span(parsed.blocks, id, false);
  if (!found.ok() || found->first >= lines.size()) return out;
  LineSpan span = *found;
  span.end = std::min(span.end, lines.size());
  const BlockRegion region = block_region(lines, span, id);
  out.lines =
      folded_property_lines(parsed.blocks[*find_parsed_block(parsed.blocks, id)], lines, region);
  out.own_first = region.first;
  out.anchor_suffix = anchor_suffix(lines, region, id);
  return out;
}

WikiResult<BlockEditResult> update_block(const WikiIndex& index, const UpdateBlockOp& op) {
  if (op.properties) WIKI_TRY(check_property_list(*op.properties));
  WIKI_ASSIGN_OR_RETURN(BlockPage page, open_block_page(index, op.block_id, op.expected_hash));
  WIKI_ASSIGN_OR_RETURN(LineSpan span, block_line_span(page.parsed.blocks, op.block_id, false));
  PageLines pl = split_page_lines(page.text);
  Lines& lines = pl.lines;
  span.end = std::min(span.end, lines.size());
  const ParsedBlock& block =
      page.parsed.blocks[*find_parsed_block(page.parsed.blocks, op.block_id)];
  if (span.first >= lines.size()) return failure(WikiError::block_not_found(op.block_id));
  const BlockRegion region = block_region(lines, span, op.block_id);
  const LineSpan folded = folded_property_lines(block, lines, region);
  const Change change = change_of(block, region_properties(lines, region, folded), op);
  if (!change.any()) return commit_block_edit(index, page, op.block_id, page.text, op.dry_run);

  // The block's own lines: changed in place where the op touches only what
  // a line says by itself (heading marks, fence info, image target), else
  // rendered anew. Rendered lines keep the white space the block was
  // indented with, tabs included, so it stays in line with its children;
  // an indented code block is written fenced at its container's
  // indentation, since fences indented as its code would be code.
  std::vector<std::string> written = {op.block_id};
  std::optional<Lines> own;
  if (!change.rewrap) own = changed_in_place(change, op, lines, region);
  const bool in_place = own.has_value();
  if (!own) {
    const std::string indent = container_indent(block, line_body(lines[region.first]));
    RenderedBlock rendered = rerender(block, op, lines, region, indent);
    written = rendered.ids;
    own.emplace();
    for (std::string_view line : split_lines(rendered.markdown)) own->push_back(pl.line(line));
  }
  // Property lines one list level below the block's first line, where
  // set_property writes them; the lines around the old ones stay.
  size_t replace_end = region.own_end;
  if (change.properties && !change.rewrap && folded.first < folded.end) {
    // In the paragraph, where its property lines stand, the anchor at the
    // end of the last line; those below it give way to the new list.
    const std::string suffix = anchor_suffix(lines, region, op.block_id);
    const std::string lead(leading_whitespace(line_body(lines[folded.first])));
    own->resize(folded.first - region.first);
    for (const auto& [key, value] : file_properties(*op.properties)) {
      own->push_back(pl.line(lead + key + ":: " + value));
    }
    if (!own->empty()) own->back() = pl.line(std::string(line_body(own->back())) + suffix);
    replace_end = region.props_end;
  } else if (change.properties) {
    const std::string_view lead = leading_whitespace(line_body(lines[region.first]));
    for (const auto& [key, value] : file_properties(*op.properties)) {
      own->push_back(pl.line(std::string(lead) + "  - " + key + ":: " + value));
    }
    replace_end = region.props_end;
  }

  // Written as tight as the block stood; an empty line only where the
  // block would otherwise run into the line below.
  const bool next_is_text = replace_end < lines.size() && !is_blank_line(lines[replace_end]);
  for (bool separate : {false, true}) {
    if (separate && !next_is_text) break;
    Lines candidate = lines;
    candidate.erase(candidate.begin() + at(region.first), candidate.begin() + at(replace_end));
    Lines inserted = *own;
    if (separate) inserted.push_back(pl.line(""));
    candidate.insert(candidate.begin() + at(region.first), inserted.begin(), inserted.end());
    PageLines next = pl;
    next.lines = std::move(candidate);
    std::string new_text = next.join();
    const ParsedPage fresh = parse_page(new_text);
    if (reads_back(page.parsed, op.block_id, fresh, written) &&
        reads_as_kind(fresh, op.block_id, op.kind.value_or(block.kind), written.size() > 1) &&
        (!change.level || !in_place ||
         reads_at_level(fresh, block, std::clamp<int>(*op.heading_level, 1, 6)))) {
      return commit_block_edit(index, page, op.block_id, std::move(new_text), op.dry_run);
    }
  }
  return failure(WikiError::other(would_not_read_back_text(op.block_id)));
}

}  // namespace wiki
