#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "block_lines.h"
#include "page_lines.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

using Lines = std::vector<std::string>;

// A page's blocks in document order: a block starts below the one before
// it, or on its line inside it.
constexpr char kSelectBlocksInPageOrder[] =
    "SELECT id, kind, content FROM blocks WHERE page_id = ? ORDER BY src_line, depth";

std::string_view trim_start(std::string_view text) {
  return text.substr(leading_whitespace(text).size());
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A fence of the opening's character, at least as long, and nothing but
// white space after it.
bool closes_fence(std::string_view line, std::string_view opening) {
  const std::string_view rest = trim_start(line);
  const size_t run = rest.find_first_not_of(opening[0]);
  const size_t length = run == std::string_view::npos ? rest.size() : run;
  return length >= opening.size() && is_blank_line(rest.substr(length));
}

// The column a line's text starts at, tabs stopping every four columns.
size_t indent_columns(std::string_view line) {
  size_t column = 0;
  for (char c : leading_whitespace(line)) column = c == '\t' ? column + 4 - column % 4 : column + 1;
  return column;
}

// The line after the fence `opening` of line `s` closes; none when none does.
std::optional<size_t> closed_fence_end(const Lines& lines, size_t s, std::string_view opening) {
  for (size_t i = s + 1; i < lines.size(); ++i) {
    if (closes_fence(lines[i], opening)) return i + 1;
  }
  return std::nullopt;
}

// The line after the code block `code` that starts at `s`; none for a
// fence that is never closed, which runs to the end of the file and leaves
// no place for an anchor outside it.

std::optional<size_t> code_block_end(const Lines& lines, size_t s, const ParsedBlock& code) {
  if (std::optional<std::string_view> opening = code_fence(lines[s])) {
    return closed_fence_end(lines, s, *opening);
  }
  // An indented code block: its blank lines and those indented at least as
  // far as its text's left edge (four columns into its container), trailing
  // blank lines left out.
  const size_t own = indent_columns(code.content);
  const size_t first = indent_columns(lines[s]);
  const size_t edge = first > own ? first - own : 0;
  size_t end = s + 1;
  for (size_t i = s + 1; i < lines.size(); ++i) {
    if (is_blank_line(lines[i])) continue;
    if (indent_columns(lines[i]) < edge) break;
    end = i + 1;
  }
  return end;
}

// The fence that a code block opens on its list item's marker line
// ("- ```py"), if `line` is such a line.
std::optional<std::string_view> fence_after_marker(std::string_view line) {
  const std::string_view rest = trim_start(line);
  size_t marker = 0;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '*' || rest[0] == '+')) {
    marker = 1;
  } else {
    const size_t digits = rest.find_first_not_of("0123456789");
    if (digits > 0 && digits <= 9 && digits < rest.size() &&
        (rest[digits] == '.' || rest[digits] == ')')) {
      marker = digits + 1;
    }
  }
  if (marker == 0 || marker >= rest.size() || (rest[marker] != ' ' && rest[marker] != '\t')) {
    return std::nullopt;
  }
  return code_fence(rest.substr(marker));
}

// The line after a code block that opens on its item's marker line; none
// when its fence is not closed.
std::optional<size_t> marker_code_end(const Lines& lines, size_t s) {
  const std::optional<std::string_view> opening = fence_after_marker(lines[s]);
  if (!opening) return std::nullopt;
  return closed_fence_end(lines, s, *opening);
}

// The line after a "$$" block, or only its first line when it has no
// closing fence.
size_t math_block_end(const Lines& lines, size_t s) {
  for (size_t i = s + 1; i < lines.size(); ++i) {
    const std::string_view trimmed = trim_unicode(lines[i]);
    if (trimmed == "$$" || starts_with(trimmed, "$$ ")) return i + 1;
  }
  return s + 1;
}

size_t table_end(const Lines& lines, size_t s) {
  size_t e = s;
  while (e < lines.size() && !is_blank_line(lines[e]) && lines[e].find('|') != std::string::npos) {
    ++e;
  }
  return e;
}

// The last quote line with text after its ">" marks.
size_t quote_anchor_line(const Lines& lines, size_t s) {
  size_t e = s;
  for (size_t i = s; i < lines.size(); ++i) {
    const std::string_view rest = trim_start(lines[i]);
    if (rest.empty() || rest[0] != '>') break;
    const size_t marks = rest.find_first_not_of('>');
    if (marks != std::string_view::npos && !is_blank_line(rest.substr(marks))) {
      e = i;
    }
  }
  return e;
}

// A line that starts a block of its own or holds a property, so that it
// does not continue the text of the block above it.
bool starts_other_line(std::string_view line) {
  const std::string_view rest = trim_start(line);
  for (std::string_view mark : {"- ", "* ", "+ ", "#", ">", "|", "```", "~~~", "$$"}) {
    if (starts_with(rest, mark)) return true;
  }
  const size_t digits = rest.find_first_not_of("0123456789");
  if (digits > 0 && digits != std::string_view::npos && digits + 1 < rest.size() &&
      (rest[digits] == '.' || rest[digits] == ')') && rest[digits + 1] == ' ') {
    return true;
  }
  return rest.find("::") != std::string_view::npos;
}

// A line that ends the paragraph above it instead of going on with its
// text: a heading, quote, fence or list item. Rows of pipes and property
// lines are text of the paragraph.
bool interrupts_paragraph(std::string_view line) {
  const std::string_view rest = trim_start(line);
  for (std::string_view mark : {">", "```", "~~~", "- ", "* ", "+ ", "1. ", "1) "}) {
    if (starts_with(rest, mark)) return true;
  }
  const size_t marks = std::min(rest.find_first_not_of('#'), rest.size());
  return marks > 0 && marks <= 6 &&
         (marks == rest.size() || rest[marks] == ' ' || rest[marks] == '\t' ||
          is_blank_line(rest.substr(marks)));
}

// The last line of a block's own text, which its anchor must end: the
// anchor of a paragraph that spans lines goes on its last line.
size_t text_anchor_line(const Lines& lines, size_t s, size_t next_block) {
  size_t e = s;
  while (e + 1 < std::min(next_block, lines.size()) && !is_blank_line(lines[e + 1]) &&
         !interrupts_paragraph(lines[e + 1])) {
    ++e;
  }
  return e;
}

bool kind_takes_anchor_line(BlockKind kind) {
  return kind == BlockKind::Code || kind == BlockKind::Math || kind == BlockKind::Table ||
         kind == BlockKind::Image;
}

std::string_view trim_end(std::string_view text) {
  const std::string_view trimmed = trim_unicode(text);
  if (trimmed.empty()) return trimmed;
  return text.substr(0, static_cast<size_t>(trimmed.data() + trimmed.size() - text.data()));
}

bool table_row_ends_with_anchor(std::string_view line) {
  return !line.empty() && line.back() == '|' &&
         ends_with_anchor(trim_end(line.substr(0, line.size() - 1)));
}

// The column after a list marker that is all its line holds ("-", "2."),
// where text written after it would start; none for any other line.
std::optional<size_t> bare_marker_end(std::string_view line) {
  const std::string_view rest = trim_end(trim_start(line));
  const bool bullet = rest == "-" || rest == "*" || rest == "+";
  const size_t digits = rest.find_first_not_of("0123456789");
  const bool ordered = digits > 0 && digits <= 9 && digits + 1 == rest.size() &&
                       (rest[digits] == '.' || rest[digits] == ')');
  if (!bullet && !ordered) return std::nullopt;
  return indent_columns(line) + rest.size() + 1;
}

// The first line below an empty item that an anchor on its marker line
// would take into the item. An item holding only its marker ends at the
// blank line after it, but with text it takes in the lines indented to its
// text, and with no blank line between, a line of plain text as a
// continuation.
std::optional<size_t> line_taken_in_by_anchor(const Lines& lines, size_t s) {
  const std::optional<size_t> text_column = bare_marker_end(lines[s]);
  if (!text_column) return std::nullopt;
  size_t n = s + 1;
  if (n < lines.size() && !is_blank_line(lines[n])) {
    return starts_other_line(lines[n]) ? std::nullopt : std::optional<size_t>(n);
  }
  while (n < lines.size() && is_blank_line(lines[n])) ++n;
  if (n < lines.size() && indent_columns(lines[n]) >= *text_column) return n;
  return std::nullopt;
}

// The last line of an item's text that goes on below a code block of its
// own (the paragraphs of an item are all its text, and its anchor ends the
// last of them); none when no text follows its code.
std::optional<size_t> item_text_after_code(const std::vector<ParsedBlock>& blocks, size_t item,
                                           const Lines& lines, size_t inserted) {
  std::optional<size_t> code_end;
  size_t k = item + 1;
  for (; k < blocks.size() && blocks[k].depth > blocks[item].depth; ++k) {
    if (blocks[k].parent == item && blocks[k].kind == BlockKind::ListItem) break;
    const size_t s = first_line_of(blocks[k]) + inserted;
    if (blocks[k].parent == item && blocks[k].kind == BlockKind::Code && s < lines.size() &&
        code_fence(lines[s])) {
      code_end = code_block_end(lines, s, blocks[k]);
    }
  }
  if (!code_end) return std::nullopt;
  size_t end = k < blocks.size() ? first_line_of(blocks[k]) + inserted : lines.size();
  end = std::min(end, lines.size());
  while (end > *code_end && is_blank_line(lines[end - 1])) --end;
  if (end <= *code_end) return std::nullopt;
  return end - 1;
}

// Each block's kind and text in page order: what the page says, anchors aside.
std::vector<std::pair<BlockKind, std::string>> block_meanings(const Lines& lines) {
  std::vector<std::pair<BlockKind, std::string>> meanings;
  for (const ParsedBlock& block : parse_page(join_lines(lines, true)).blocks) {
    meanings.emplace_back(block.kind, block.content);
  }
  return meanings;
}

// The ids the index holds for the blocks of `text`, the page file's text,
// in the parse's order; none when its rows are not those of the text.
WikiResult<std::vector<std::string>> indexed_block_ids(const WikiIndex& index,
                                                       const std::filesystem::path& file,
                                                       std::string_view text) {
  WIKI_TRY(upsert_page(index, file));
  WIKI_ASSIGN_OR_RETURN(std::string page_id, page_id_from_path(index.root(), file));
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  StatementCache statements(conn.get());
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(kSelectBlocksInPageOrder));
  WIKI_TRY(stmt->bind(1, page_id));
  std::vector<std::string> ids;
  const std::vector<ParsedBlock> blocks = parse_page(text).blocks;
  for (size_t b = 0;; ++b) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
    if (!has_row) return b == blocks.size() ? ids : std::vector<std::string>();
    WIKI_ASSIGN_OR_RETURN(std::string id, stmt->row().text(0));
    WIKI_ASSIGN_OR_RETURN(std::string kind, stmt->row().text(1));
    WIKI_ASSIGN_OR_RETURN(std::string content, stmt->row().text(2));
    if (b >= blocks.size() || kind != to_text(blocks[b].kind) || content != blocks[b].content) {
      return std::vector<std::string>();
    }
    ids.push_back(std::move(id));
  }
}

}  // namespace

AnchoredText anchor_unanchored_blocks(std::string_view text, const std::vector<std::string>& ids) {
  const auto id_of = [&](size_t b) { return b < ids.size() ? ids[b] : new_block_id(); };
  AnchoredText out;
  const ParsedPage parsed = parse_page(text);
  if (!parsed.has_unanchored_blocks) return out;
  std::vector<std::string>& added = out.added;

  PageLines page_lines = split_page_lines(text);
  Lines& lines = page_lines.lines;
  const auto with_anchor = [&](std::string_view line, std::string_view id) {
    return page_lines.line(std::string(trim_end(line)) + " ^" + std::string(id));
  };
  size_t inserted = 0;                       // anchor lines inserted so far, above later blocks
  std::optional<size_t> anchored_with_item;  // a code block anchored in its item's step
  const auto next_line = [&](size_t b) {
    return b < parsed.blocks.size() ? first_line_of(parsed.blocks[b]) + inserted : lines.size();
  };
  for (size_t b = 0; b < parsed.blocks.size(); ++b) {
    const ParsedBlock& block = parsed.blocks[b];
    if (block.anchored || anchored_with_item == b) continue;
    const size_t s = first_line_of(block) + inserted;
    if (s >= lines.size()) continue;
    const size_t next_block = next_line(b + 1);
    // Inside a quote an anchor line would need the quote's marks, and a
    // quote without text of its own holds only other blocks (code, a list):
    // such blocks stay unanchored rather than get a line that breaks them.
    if (starts_with(trim_start(lines[s]), ">") &&
        (kind_takes_anchor_line(block.kind) || block.content.empty())) {
      continue;
    }

    // A code block that opens on its item's marker line takes its anchor in
    // the fence's info: a line below the block would anchor the item.
    if (block.kind == BlockKind::Code && fence_after_marker(lines[s])) {
      std::string id = id_of(b);
      lines[s] = with_anchor(lines[s], id);
      added.push_back(std::move(id));
      continue;
    }

    // An item whose marker line opens a code block: the code's anchor goes
    // in the fence's info, the item's below the closing fence (indented as
    // the fence) or at the end of the item's text after it. Kept only where
    // every block reads as it did, with both anchors taken.
    if (block.kind == BlockKind::ListItem && b + 1 < parsed.blocks.size() &&
        parsed.blocks[b + 1].kind == BlockKind::Code && parsed.blocks[b + 1].parent == b &&
        first_line_of(parsed.blocks[b + 1]) == first_line_of(block)) {
      const std::optional<size_t> end = marker_code_end(lines, s);
      if (!end) continue;
      const ParsedBlock& code = parsed.blocks[b + 1];
      Lines tentative = lines;
      std::vector<std::string> ids_here = {id_of(b)};
      if (!code.anchored) {
        ids_here.push_back(id_of(b + 1));
        tentative[s] = with_anchor(lines[s], ids_here[1]);
      }
      size_t text_end = std::min(next_line(b + 2), lines.size());
      while (text_end > *end && is_blank_line(lines[text_end - 1])) --text_end;
      const bool line_below = text_end == *end;
      if (line_below) {
        const std::string indent(leading_whitespace(line_body(lines[*end - 1])));
        tentative.insert(tentative.begin() + static_cast<std::ptrdiff_t>(*end),
                         page_lines.line(indent + "^" + ids_here[0]));
      } else {
        tentative[text_end - 1] = with_anchor(lines[text_end - 1], ids_here[0]);
      }
      const ParsedPage fresh = parse_page(join_lines(tentative, true));
      const bool taken = std::all_of(ids_here.begin(), ids_here.end(), [&](const std::string& id) {
        return find_parsed_block(fresh.blocks, id).has_value();
      });
      if (!taken || block_meanings(tentative) != block_meanings(lines)) continue;
      lines = std::move(tentative);
      if (line_below) ++inserted;
      if (!code.anchored) anchored_with_item = b + 1;
      for (std::string& id : ids_here) added.push_back(std::move(id));
      continue;
    }

    if (kind_takes_anchor_line(block.kind)) {
      std::optional<size_t> e;
      switch (block.kind) {
        case BlockKind::Code:
          e = code_block_end(lines, s, block);
          break;
        case BlockKind::Math:
          e = math_block_end(lines, s);
          break;
        case BlockKind::Table:
          e = table_end(lines, s);
          break;
        default:
          e = s + 1;
          break;
      }
      // The anchor goes directly below its block, above every later block.
      if (!e || *e > lines.size() || *e <= s || *e > next_block) continue;
      if (ends_with_anchor(trim_unicode(lines[*e - 1]))) continue;
      std::string id = id_of(b);
      // Text right below a fenced block would run on from an anchor line:
      // the anchor then ends the closing fence.
      if (block.kind == BlockKind::Code && code_fence(lines[s]) && *e < lines.size() &&
          !is_blank_line(lines[*e]) && !interrupts_paragraph(lines[*e])) {
        lines[*e - 1] = with_anchor(lines[*e - 1], id);
        added.push_back(std::move(id));
        continue;
      }
      // A line below that would run on from the anchor line (text, an empty
      // item, which cannot interrupt a paragraph) would make the two one
      // paragraph and leave the block unanchored: a blank line keeps them
      // apart. Kept only where the anchor is taken and every block reads as
      // it did.
      const bool runs_on =
          *e < lines.size() && !is_blank_line(lines[*e]) && !interrupts_paragraph(lines[*e]);
      // Indented as the block, so that the line stays in the block's list
      // item, where the parser reads it as the block's anchor.
      Lines anchor_lines = {
          page_lines.line(container_indent(block, line_body(lines[s])) + "^" + id)};
      if (runs_on) {
        anchor_lines.push_back(page_lines.line(""));
        Lines tentative = lines;
        tentative.insert(tentative.begin() + static_cast<std::ptrdiff_t>(*e), anchor_lines.begin(),
                         anchor_lines.end());
        const ParsedPage fresh = parse_page(join_lines(tentative, true));
        if (!find_parsed_block(fresh.blocks, id).has_value() ||
            block_meanings(tentative) != block_meanings(lines)) {
          continue;
        }
      }
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*e), anchor_lines.begin(),
                   anchor_lines.end());
      inserted += anchor_lines.size();
      added.push_back(std::move(id));
      continue;
    }

    // An anchor on an empty item may take the lines below into it; the
    // page keeps it only where every block stays the kind and text it was
    // (a sibling item may become a child, as when the user writes into the
    // empty item), else the item stays unanchored.
    if (block.kind == BlockKind::ListItem && block.content.empty() &&
        line_taken_in_by_anchor(lines, s)) {
      Lines tentative = lines;
      tentative[s] = with_anchor(lines[s], new_block_id());
      if (block_meanings(tentative) != block_meanings(lines)) continue;
    }

    const std::string_view first = trim_start(lines[s]);
    size_t e = !first.empty() && first[0] == '>'  ? quote_anchor_line(lines, s)
               : block.kind == BlockKind::Heading ? s
                                                  : text_anchor_line(lines, s, next_block);
    if (block.kind == BlockKind::ListItem) {
      if (std::optional<size_t> last = item_text_after_code(parsed.blocks, b, lines, inserted)) {
        Lines tentative = lines;
        const std::string id = new_block_id();
        tentative[*last] = with_anchor(lines[*last], id);
        const ParsedPage fresh = parse_page(join_lines(tentative, true));
        const std::optional<size_t> found = find_parsed_block(fresh.blocks, id);
        if (found && fresh.blocks[*found].kind == BlockKind::ListItem &&
            block_meanings(tentative) == block_meanings(lines)) {
          e = *last;
        }
      }
    }
    if (e >= lines.size()) continue;
    const std::string_view line = trim_end(lines[e]);
    if (ends_with_anchor(line)) continue;
    if (block.kind == BlockKind::Table && table_row_ends_with_anchor(line)) continue;
    std::string id = id_of(b);
    lines[e] = page_lines.line(std::string(line) + " ^" + id);
    added.push_back(std::move(id));
  }
  if (added.empty()) return out;
  out.text = page_lines.join();
  return out;
}

WikiResult<std::vector<std::string>> assign_anchors(const WikiIndex& index,
                                                    std::string_view page_id) {
  WIKI_TRY(validate_page_path(page_id));
  // Held across processes from the read to the re-index; the file is
  // refused when a link would take it out of the root.
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page_id));
  WIKI_ASSIGN_OR_RETURN(const std::filesystem::path file,
                        page_file_inside_root(index.root(), page_id));
  WIKI_ASSIGN_OR_RETURN(std::string text, read_text_file(file));
  WIKI_ASSIGN_OR_RETURN(std::vector<std::string> ids, indexed_block_ids(index, file, text));
  AnchoredText anchored = anchor_unanchored_blocks(text, ids);
  if (anchored.added.empty()) return std::move(anchored.added);
  WIKI_TRY(commit_page_edit(index, file, text, std::move(anchored.text), false));
  return std::move(anchored.added);
}

}  // namespace wiki
