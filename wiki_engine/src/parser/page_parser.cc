/*
 * Turns a page's text into front matter, a title and a list of blocks. `parse_page` sends the
 * Markdown events through `on_event` into one `ParseState`: a start event may add a node and push
 * an `Element`, text gathers in the innermost collecting element, and the end event lets
 * `finish_block` turn that buffer into content, properties and refs. A node's parent is read from
 * the items and sections open when it is pushed, so events must come in document order.
 * `fold_blocks` then settles parents and positions.
 */
#include "wiki_engine/parser/page_parser.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "block_folding.h"
#include "markdown_events.h"
#include "wiki_engine/parser/front_matter.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/syntax/inline_refs.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// One open block element of the Markdown stream.
struct Element {
  std::string buffer;
  // Index into ParseState::nodes, not a pointer, because that vector grows while the element is
  // open. A folded paragraph has none.
  std::optional<size_t> node;
  bool collecting = true;  // receives appended text
  bool folded = false;     // a paragraph whose text goes to an enclosing item or quote
  size_t folded_from = 0;  // folded: where its text begins in the enclosing buffer
  BlockKind kind = BlockKind::Paragraph;
};

// The working state of one parse. `elements` holds the blocks whose text is still being gathered;
// `items` and `sections` hold the nodes that new blocks can be placed under.
struct ParseState {
  std::vector<ParsedBlock> nodes;
  std::vector<std::pair<uint8_t, size_t>> sections;  // (heading level, node), innermost last
  std::vector<size_t> items;
  std::vector<Element> elements;
  std::vector<std::string> images;  // destinations of the open images
  std::map<std::optional<size_t>, uint32_t> sibling_counters;
  uint32_t front_matter_lines = 0;
  uint32_t current_line = 0;
  // Page lines (1-based) holding code text, [first, end) in order; code
  // blocks do not nest, so the open one's first text line is enough.
  std::vector<std::pair<uint32_t, uint32_t>> code_lines;
  uint32_t code_text_line = 0;
};

// A "# " line inside code is a sample, not the page's heading.
std::string find_title(const JsonValue& frontmatter, std::string_view body,
                       const ParseState& state) {
  // A string title in the front matter wins, even an empty one; a title of another type is passed
  // over.
  if (frontmatter.is_object()) {
    auto it = frontmatter.find("title");
    if (it != frontmatter.end() && it->is_string()) return it->get<std::string>();
  }
  // Counts page lines, as code_lines does: with 3 lines of front matter the first body line is 4.
  uint32_t line_number = state.front_matter_lines;
  auto code = state.code_lines.begin();
  for (std::string_view line : split_lines(body)) {
    ++line_number;
    while (code != state.code_lines.end() && code->second <= line_number) ++code;
    if (code != state.code_lines.end() && code->first <= line_number) continue;
    std::string_view trimmed = trim_unicode(line);
    if (trimmed.empty()) continue;
    // Taken from `line`, not `trimmed`, to keep trailing blanks: a bare "# " still matches and
    // ends the search, while its trimmed form "#" would not.
    std::string_view rest = line.substr(static_cast<size_t>(trimmed.data() - line.data()));
    if (rest.size() >= 2 && rest[0] == '#' && rest[1] == ' ') {
      return std::string(trim_unicode(split_block_anchor(rest.substr(2)).first));
    }
  }
  return std::string();
}

// Folded paragraphs do not collect, so their text passes to the item or quote around them. Text
// with no collecting element open is dropped.
void append_text(ParseState& state, std::string_view piece) {
  for (auto it = state.elements.rbegin(); it != state.elements.rend(); ++it) {
    if (it->collecting) {
      it->buffer.append(piece);
      return;
    }
  }
}

// Appends a node and returns its index. The innermost open list item is preferred as parent over
// the innermost section; a quote is never a parent. The parent always precedes its child, so its
// depth is already known. Positions may gain gaps when `finish_block` drops a node; `fold_blocks`
// numbers them again.
size_t push_block_node(ParseState& state, BlockKind kind, std::optional<uint8_t> heading_level,
                       std::optional<std::string> code_lang) {
  std::optional<size_t> parent;
  if (!state.items.empty()) {
    parent = state.items.back();
  } else if (!state.sections.empty()) {
    parent = state.sections.back().second;
  }
  ParsedBlock node;
  node.parent = parent;
  node.depth = parent ? state.nodes[*parent].depth + 1 : 0;
  node.position = state.sibling_counters[parent]++;
  node.id = new_block_id();
  node.code_lang = std::move(code_lang);
  node.src_line = state.current_line;
  node.heading_level = heading_level;
  node.kind = kind;
  state.nodes.push_back(std::move(node));
  return state.nodes.size() - 1;
}

void open_element(ParseState& state, size_t node, BlockKind kind) {
  Element element;
  element.node = node;
  element.kind = kind;
  state.elements.push_back(std::move(element));
}

// Closes the sections that a heading of `level` ends: with levels 1, 2 and 3 open, level 2 leaves
// only 1.
void pop_sections(ParseState& state, uint8_t level) {
  while (!state.sections.empty() && state.sections.back().first >= level) {
    state.sections.pop_back();
  }
}

// Pops the innermost element and completes its node. The steps depend on their order: the anchor
// is cut before the text is judged empty, media and math may replace the content before properties
// and refs are read from it, and the id must be final before refs copy it.
void finish_block(ParseState& state) {
  if (state.elements.empty()) return;
  Element element = std::move(state.elements.back());
  state.elements.pop_back();
  if (!element.node) return;
  size_t n = *element.node;

  auto [text, anchor] = split_block_anchor(element.buffer);
  std::string content;
  if (element.kind == BlockKind::Code) {
    // Only line feeds are cut from the end of code; leading indentation and trailing spaces belong
    // to the sample.
    size_t end = text.find_last_not_of('\n');
    content = end == std::string::npos ? std::string() : text.substr(0, end + 1);
  } else {
    content = std::string(trim_unicode(text));
  }

  // An empty paragraph with an anchor is kept, since `fold_blocks` passes its id to the block
  // before it. Empty headings, items, code blocks and tables are kept too.
  if (!anchor && content.empty() &&
      (element.kind == BlockKind::Paragraph || element.kind == BlockKind::Quote)) {
    // Only the last node can be removed without shifting the indices held elsewhere. A quote with
    // no text of its own but a code block inside is no longer last, so it stays.
    if (n + 1 == state.nodes.size()) state.nodes.pop_back();
    return;
  }

  if (element.kind == BlockKind::Code && !content.empty()) {
    const auto lines = static_cast<uint32_t>(std::count(content.begin(), content.end(), '\n') + 1);
    state.code_lines.emplace_back(state.code_text_line, state.code_text_line + lines);
  }

  ParsedBlock& node = state.nodes[n];
  // An anchor found in the text replaces an id set when the block was opened.
  if (anchor) {
    node.id = *anchor;
    node.anchored = true;
  }
  if (element.kind == BlockKind::Paragraph) {
    if (auto media = parse_media_line(content)) {
      node.kind = BlockKind::Image;
      content = std::move(media->first);
      node.media_path = std::move(media->second);
    } else if (auto body = extract_math_body(content)) {
      node.kind = BlockKind::Math;
      content = std::move(*body);
    }
  }
  node.properties = parse_block_properties(content);
  // The block's own anchor was cut above; one written after a value on a
  // line that is not the block's last (a page of an earlier writer) is no
  // part of the value either.
  for (auto& [key, value] : node.properties) {
    auto [unanchored, id] = split_block_anchor(value);
    // A value that is nothing but an anchor is left as it stands, so this never empties a value.
    if (id && !trim_unicode(unanchored).empty()) value = std::string(trim_unicode(unanchored));
  }
  for (ScannedRef& scanned : scan_inline_refs(content)) {
    Ref ref;
    ref.src_block = node.id;
    ref.kind = scanned.kind;
    ref.raw_text = std::move(scanned.raw_text);
    ref.src_offset = static_cast<uint32_t>(scanned.offset);
    node.refs.push_back(std::move(ref));
  }
  // The media path was taken out of the content above, so its ref is added here, with the target
  // already filled in.
  if (node.media_path) {
    Ref ref;
    ref.src_block = node.id;
    ref.target = *node.media_path;
    ref.kind = RefKind::Media;
    ref.raw_text = *node.media_path;
    node.refs.push_back(std::move(ref));
  }
  node.content = std::move(content);

  // The heading becomes a section only at its end, so blocks that follow it, not the heading
  // itself, get it as parent.
  if (element.kind == BlockKind::Heading) {
    uint8_t level = node.heading_level.value_or(1);
    pop_sections(state, level);
    state.sections.emplace_back(level, n);
  }
}

// Reads language and anchor from the fence's info: "cpp ^b-12345678" gives language "cpp" and the
// rest as anchor. The first token without a leading "^" is the language and later ones are
// ignored. An anchor after the closing fence wins over one in the info.
void start_code_block(ParseState& state, const MdEvent& event) {
  std::optional<std::string> lang;
  std::optional<std::string> anchor;
  if (event.fenced) {
    for (std::string_view token : split_unicode_whitespace(event.info)) {
      if (token[0] == '^') {
        if (auto id = extract_anchor_id(" " + std::string(token))) anchor = std::move(id);
      } else if (!lang) {
        lang = std::string(token);
      }
    }
    // The anchor after the closing fence ends the block's last line.
    if (!event.closing_anchor.empty()) anchor = std::string(event.closing_anchor);
  }
  // Fenced text begins on the line below the opening fence, indented code on the block's own line.
  state.code_text_line = state.current_line + (event.fenced ? 1 : 0);
  size_t n = push_block_node(state, BlockKind::Code, std::nullopt, std::move(lang));
  if (anchor) {
    state.nodes[n].id = *anchor;
    state.nodes[n].anchored = true;
  }
  open_element(state, n, BlockKind::Code);
}

// The id of a text that is one anchor and nothing else, white space aside.
std::optional<std::string> anchor_alone(std::string_view text) {
  const std::string_view trimmed = trim_unicode(text);
  if (trimmed.empty() || trimmed[0] != '^') return std::nullopt;
  std::optional<std::string> id = extract_anchor_id(trimmed);
  // The id plus its "^" must fill the whole text: "^b-12345678" has 11 characters and an id of 10,
  // so it passes; any further word makes it longer.
  if (!id || trimmed.size() != id->size() + 1) return std::nullopt;
  return id;
}

// Inside a list item or quote, a paragraph that is only an anchor, right
// after an unanchored code block or table of that item or quote, is the
// line that anchors that block: it leaves the item's or quote's text.
void give_anchor_line_to_block(ParseState& state, Element& owner, size_t from) {
  if (!owner.node || from > owner.buffer.size() || state.nodes.empty()) return;
  std::optional<std::string> id = anchor_alone(std::string_view(owner.buffer).substr(from));
  if (!id) return;
  const size_t last = state.nodes.size() - 1;
  ParsedBlock& block = state.nodes[last];
  // A higher index means the block was pushed after the owner opened. For an item the parent must
  // match as well, which rules out a block of a nested item. A quote is never a parent, so there
  // the index alone decides.
  const bool inside =
      last > *owner.node && (owner.kind != BlockKind::ListItem || block.parent == owner.node);
  if (!inside || block.anchored ||
      (block.kind != BlockKind::Code && block.kind != BlockKind::Table)) {
    return;
  }
  block.id = std::move(*id);
  block.anchored = true;
  // Cuts the anchor from the owner's text, or `finish_block` could take it as the owner's own id.
  owner.buffer.resize(from);
}

// An anchor after the closing "|" of a table's last row ends the table's
// text, unless its last cell already holds it.
void append_anchor_after_last_pipe(ParseState& state, std::string_view after_pipe) {
  std::optional<std::string> id = anchor_alone(after_pipe);
  if (!id || state.elements.empty()) return;
  const std::optional<std::string> held = split_block_anchor(state.elements.back().buffer).second;
  // When the row has fewer cells than the header, the text after the last "|" is a cell itself and
  // its anchor is already in the buffer.
  if (held == id) return;
  append_text(state, " ^" + *id);
}

// The source marks an inline span is written back with, at its start or end.
const char* span_mark(MdTag tag, bool at_end) {
  switch (tag) {
    case MdTag::Emphasis:
      return "*";
    case MdTag::Strong:
      return "**";
    case MdTag::Strikethrough:
      return "~~";
    // A link keeps only its label in brackets; its destination is not written back.
    case MdTag::Link:
      return at_end ? "]" : "[";
    default:
      return nullptr;
  }
}

void on_start(ParseState& state, const MdEvent& event) {
  // Page line, 1-based: 3 lines of front matter and 4 line feeds before the element give 8. Set
  // before the switch because `push_block_node` stores it.
  state.current_line = state.front_matter_lines + event.line_feeds_before + 1;
  switch (event.tag) {
    case MdTag::Paragraph:
    case MdTag::TightParagraph: {
      if (!state.elements.empty() && (state.elements.back().kind == BlockKind::ListItem ||
                                      state.elements.back().kind == BlockKind::Quote)) {
        // The paragraphs of a tight item run on in its text without a break.
        std::string& buffer = state.elements.back().buffer;
        // A loose paragraph "b" after "a" makes "a\nb".
        if (event.tag == MdTag::Paragraph && !buffer.empty() && buffer.back() != '\n') {
          buffer += '\n';
        }
        Element folded;
        folded.collecting = false;
        folded.folded = true;
        // Measured after the line feed above, so cutting back to here removes the paragraph alone.
        // It is read before the push, which may move the elements and leave `buffer` dangling.
        folded.folded_from = buffer.size();
        state.elements.push_back(std::move(folded));
      } else if (event.tag == MdTag::Paragraph) {
        open_element(state,
                     push_block_node(state, BlockKind::Paragraph, std::nullopt, std::nullopt),
                     BlockKind::Paragraph);
      }
      return;
    }
    case MdTag::Heading: {
      auto level = static_cast<uint8_t>(event.heading_level);
      // Must come before the push, so that the new heading lands under the nearest section of a
      // lower level, not under a sibling.
      pop_sections(state, level);
      open_element(state, push_block_node(state, BlockKind::Heading, level, std::nullopt),
                   BlockKind::Heading);
      return;
    }
    case MdTag::BlockQuote:
      open_element(state, push_block_node(state, BlockKind::Quote, std::nullopt, std::nullopt),
                   BlockKind::Quote);
      return;
    case MdTag::CodeBlock:
      start_code_block(state, event);
      return;
    case MdTag::Item: {
      size_t n = push_block_node(state, BlockKind::ListItem, std::nullopt, std::nullopt);
      // Added after its own node was pushed; otherwise the item would become its own parent.
      state.items.push_back(n);
      open_element(state, n, BlockKind::ListItem);
      return;
    }
    case MdTag::Table:
      open_element(state, push_block_node(state, BlockKind::Table, std::nullopt, std::nullopt),
                   BlockKind::Table);
      return;
    case MdTag::Image:
      // The destination waits on a stack until the end event, because the alt text comes in
      // between and may hold another image.
      state.images.emplace_back(event.text);
      append_text(state, "![");
      return;
    // Lists, table parts, footnote definitions and HTML blocks open no element. The text of an
    // HTML block therefore goes to an enclosing item or quote, or is dropped when there is none.
    default:
      if (const char* mark = span_mark(event.tag, false)) append_text(state, mark);
      return;
  }
}

void on_end(ParseState& state, const MdEvent& event) {
  switch (event.tag) {
    case MdTag::Paragraph:
    case MdTag::TightParagraph:
      if (!state.elements.empty() && state.elements.back().folded) {
        const size_t from = state.elements.back().folded_from;
        state.elements.pop_back();
        // With the folded paragraph popped, the back element is the item or quote that received
        // its text.
        if (!state.elements.empty()) give_anchor_line_to_block(state, state.elements.back(), from);
      } else if (event.tag == MdTag::Paragraph) {
        finish_block(state);
      }
      return;
    case MdTag::Table:
      // Must run before `finish_block`, which then reads the added anchor as the table's own.
      append_anchor_after_last_pipe(state, event.text);
      finish_block(state);
      return;
    case MdTag::Heading:
    case MdTag::BlockQuote:
    case MdTag::CodeBlock:
      finish_block(state);
      return;
    case MdTag::Item:
      finish_block(state);
      if (!state.items.empty()) state.items.pop_back();
      return;
    // Only rows end in a line feed, not the head: header A, B and one row 1, 2 give "A B 1 2 \n".
    case MdTag::TableRow:
      append_text(state, "\n");
      return;
    case MdTag::TableCell:
      append_text(state, " ");
      return;
    case MdTag::Image: {
      std::string destination;
      if (!state.images.empty()) {
        destination = std::move(state.images.back());
        state.images.pop_back();
      }
      append_text(state, "](" + destination + ")");
      return;
    }
    default:
      if (const char* mark = span_mark(event.tag, true)) append_text(state, mark);
      return;
  }
}

void on_event(ParseState& state, const MdEvent& event) {
  switch (event.type) {
    case MdEventType::Start:
      on_start(state, event);
      return;
    case MdEventType::End:
      on_end(state, event);
      return;
    case MdEventType::Text:
    case MdEventType::Html:
      append_text(state, event.text);
      return;
    case MdEventType::Code:
      append_text(state, "`" + std::string(event.text) + "`");
      return;
    case MdEventType::SoftBreak:
      // Lines wrapped in the source are joined into one; only a hard break keeps a line feed.
      append_text(state, " ");
      return;
    case MdEventType::HardBreak:
      append_text(state, "\n");
      return;
    case MdEventType::Rule:
      // A thematic break leaves no block and no text.
      return;
    case MdEventType::TaskListMarker:
      append_text(state, event.checked ? "[x] " : "[ ] ");
      return;
  }
}

}  // namespace

ParsedPage parse_page(std::string_view text) {
  // Drops a UTF-8 byte order mark, which would otherwise stand before an opening "---" or "# ".
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  FrontMatter front = split_front_matter(text);
  ParsedPage page;
  page.frontmatter = std::move(front.value);

  ParseState state;
  state.front_matter_lines = front.line_count;
  read_markdown_events(front.body, [&state](const MdEvent& event) { on_event(state, event); });
  while (!state.elements.empty()) finish_block(state);
  // Needs the finished walk, since `finish_block` fills the code_lines that the title search
  // skips.
  page.title = find_title(page.frontmatter, front.body, state);

  page.blocks = fold_blocks(std::move(state.nodes));
  // Checked after folding, which can anchor a block or remove one.
  for (const ParsedBlock& block : page.blocks) {
    if (!block.anchored) page.has_unanchored_blocks = true;
  }
  return page;
}

}  // namespace wiki
