#include "markdown_events.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "footnote_definitions.h"
#include "table_start_gate.h"

namespace wiki {
namespace {

// The body's lines as cmark-gfm counts them: a line ends at "\n", "\r\n"
// or a lone "\r"; the page counts line feeds only.
struct BodyLines {
  std::vector<uint32_t> line_feeds_before;  // entry k: line feeds before line k + 1
  std::vector<std::string_view> text;       // entry k: line k + 1, without its end
};

BodyLines body_lines(std::string_view body) {
  BodyLines lines;
  lines.line_feeds_before.push_back(0);
  uint32_t line_feeds = 0;
  size_t start = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\n' && body[i] != '\r') continue;
    lines.text.push_back(body.substr(start, i - start));
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
    if (body[i] == '\n') ++line_feeds;
    lines.line_feeds_before.push_back(line_feeds);
    start = i + 1;
  }
  lines.text.push_back(body.substr(start));
  return lines;
}

class Parser {
 public:
  Parser() : parser_(cmark_parser_new(CMARK_OPT_DEFAULT)) {
    cmark_parser_attach_syntax_extension(parser_, footnote_definitions_extension());
    cmark_parser_attach_syntax_extension(parser_, table_start_gate_extension());
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
      cmark_parser_attach_syntax_extension(parser_, cmark_find_syntax_extension(name));
    }
  }
  ~Parser() {
    if (document_) cmark_node_free(document_);
    cmark_parser_free(parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  cmark_node* parse(std::string_view text) {
    cmark_parser_feed(parser_, text.data(), text.size());
    // Inline parsing switches the extensions' special characters on and off
    // in a table cmark-gfm shares across the process; concurrent finishes
    // would drop one another's strikethrough.
    static std::mutex inline_table_mutex;
    std::lock_guard<std::mutex> lock(inline_table_mutex);
    document_ = cmark_parser_finish(parser_);
    return document_;
  }

 private:
  cmark_parser* parser_;
  cmark_node* document_ = nullptr;
};

// The one event a leaf node becomes; none for the nodes that open elements.
std::optional<MdEventType> leaf_event(cmark_node* node) {
  switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
      return MdEventType::Text;
    case CMARK_NODE_CODE:
      return MdEventType::Code;
    case CMARK_NODE_HTML_INLINE:
      return MdEventType::Html;
    case CMARK_NODE_SOFTBREAK:
      return MdEventType::SoftBreak;
    case CMARK_NODE_LINEBREAK:
      return MdEventType::HardBreak;
    case CMARK_NODE_THEMATIC_BREAK:
      return MdEventType::Rule;
    default:
      return std::nullopt;
  }
}

// The element a node opens; none for the document and anything unknown,
// whose children still count.
std::optional<MdTag> tag_of(cmark_node* node) {
  cmark_node_type type = cmark_node_get_type(node);
  switch (type) {
    case CMARK_NODE_PARAGRAPH:
      return MdTag::Paragraph;
    case CMARK_NODE_HEADING:
      return MdTag::Heading;
    case CMARK_NODE_BLOCK_QUOTE:
      return MdTag::BlockQuote;
    case CMARK_NODE_CODE_BLOCK:
      return MdTag::CodeBlock;
    case CMARK_NODE_HTML_BLOCK:
      return MdTag::HtmlBlock;
    case CMARK_NODE_LIST:
      return MdTag::List;
    case CMARK_NODE_ITEM:
      return MdTag::Item;
    case CMARK_NODE_EMPH:
      return MdTag::Emphasis;
    case CMARK_NODE_STRONG:
      return MdTag::Strong;
    case CMARK_NODE_LINK:
      return MdTag::Link;
    case CMARK_NODE_IMAGE:
      return MdTag::Image;
    default:
      break;
  }
  if (type == footnote_definition_node_type()) return MdTag::FootnoteDefinition;
  const char* name = cmark_node_get_type_string(node);
  if (std::strcmp(name, "table") == 0) return MdTag::Table;
  if (std::strcmp(name, "table_header") == 0) return MdTag::TableHead;
  if (std::strcmp(name, "table_row") == 0) return MdTag::TableRow;
  if (std::strcmp(name, "table_cell") == 0) return MdTag::TableCell;
  if (std::strcmp(name, "strikethrough") == 0) return MdTag::Strikethrough;
  // Task items are list items of the tasklist extension.
  if (std::strcmp(name, "tasklist") == 0) return MdTag::Item;
  return std::nullopt;
}

std::string_view literal(cmark_node* node) {
  const char* text = cmark_node_get_literal(node);
  return text ? std::string_view(text) : std::string_view();
}

bool is_task_item(cmark_node* node) {
  return std::strcmp(cmark_node_get_type_string(node), "tasklist") == 0;
}

// A paragraph of a tight list's item.
bool is_tight_paragraph(cmark_node* paragraph) {
  cmark_node* item = cmark_node_parent(paragraph);
  if (!item || cmark_node_get_type(item) != CMARK_NODE_ITEM) return false;
  cmark_node* list = cmark_node_parent(item);
  return list && cmark_node_get_type(list) == CMARK_NODE_LIST && cmark_node_get_list_tight(list);
}

// A line that may close a fence and carry an anchor: container marks and
// indentation, three or more backticks or tildes, blanks, one anchor and
// trailing white space.
struct FenceAnchorLine {
  int line = 0;           // 1-based, as cmark-gfm counts
  size_t anchor_at = 0;   // byte offset of the "^" in the body
  size_t anchor_len = 0;  // "^" and the id
  char fence = 0;
  int run = 0;
  std::string_view id;
};

std::optional<FenceAnchorLine> fence_anchor_line(std::string_view line) {
  size_t i = line.find_first_not_of(" \t>");
  if (i == std::string_view::npos || (line[i] != '`' && line[i] != '~')) return std::nullopt;
  const char fence = line[i];
  const size_t run_end = std::min(line.find_first_not_of(fence, i), line.size());
  if (run_end - i < 3) return std::nullopt;
  const size_t caret = line.find_first_not_of(" \t", run_end);
  if (caret == run_end || caret == std::string_view::npos || line[caret] != '^') {
    return std::nullopt;
  }
  constexpr size_t kAnchorLength = 11;  // "^b-" and 8 letters or digits
  const std::string_view anchor = line.substr(caret, kAnchorLength);
  if (anchor.size() != kAnchorLength || anchor.substr(1, 2) != "b-") return std::nullopt;
  for (char c : anchor.substr(3)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (line.find_first_not_of(" \t\r", caret + kAnchorLength) != std::string_view::npos) {
    return std::nullopt;
  }
  FenceAnchorLine out;
  out.anchor_at = caret;
  out.anchor_len = kAnchorLength;
  out.fence = fence;
  out.run = static_cast<int>(run_end - i);
  out.id = anchor.substr(1);
  return out;
}

std::vector<FenceAnchorLine> fence_anchor_lines(std::string_view body) {
  std::vector<FenceAnchorLine> out;
  const BodyLines lines = body_lines(body);
  for (size_t k = 0; k < lines.text.size(); ++k) {
    std::optional<FenceAnchorLine> found = fence_anchor_line(lines.text[k]);
    if (!found) continue;
    found->line = static_cast<int>(k) + 1;
    found->anchor_at += static_cast<size_t>(lines.text[k].data() - body.data());
    out.push_back(*found);
  }
  return out;
}

// `text` with the anchors of `lines` blanked: offsets and lines stay.
std::string blanked(std::string_view text, const std::vector<FenceAnchorLine>& lines) {
  std::string out(text);
  for (const FenceAnchorLine& c : lines) out.replace(c.anchor_at, c.anchor_len, c.anchor_len, ' ');
  return out;
}

// The candidates, in line order, that close a fenced code block of
// `document`: the block opens above the line and ends on it, with the
// line's fence character and at most its length.
std::vector<FenceAnchorLine> closing_lines(cmark_node* document,
                                           const std::vector<FenceAnchorLine>& candidates) {
  std::vector<bool> closes(candidates.size(), false);
  cmark_iter* iter = cmark_iter_new(document);
  cmark_event_type ev;
  while ((ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (ev != CMARK_EVENT_ENTER || cmark_node_get_type(node) != CMARK_NODE_CODE_BLOCK) continue;
    int length = 0, offset = 0;
    char fence = 0;
    if (!cmark_node_get_fenced(node, &length, &offset, &fence)) continue;
    const int start = cmark_node_get_start_line(node);
    const int end = cmark_node_get_end_line(node);
    auto at = std::lower_bound(candidates.begin(), candidates.end(), end,
                               [](const FenceAnchorLine& c, int line) { return c.line < line; });
    if (at == candidates.end() || at->line != end || at->line <= start) continue;
    if (at->fence == fence && at->run >= length) {
      closes[static_cast<size_t>(at - candidates.begin())] = true;
    }
  }
  cmark_iter_free(iter);
  std::vector<FenceAnchorLine> out;
  for (size_t k = 0; k < candidates.size(); ++k) {
    if (closes[k]) out.push_back(candidates[k]);
  }
  return out;
}

class Walker {
 public:
  Walker(std::string_view body, const MdEventSink& sink) : lines_(body_lines(body)), sink_(sink) {}

  // Closing fence lines that carried an anchor, by line.
  void set_closing_anchors(std::vector<std::pair<int, std::string>> anchors) {
    closing_anchors_ = std::move(anchors);
  }

  void walk(cmark_node* document) {
    cmark_iter* iter = cmark_iter_new(document);
    cmark_event_type ev;
    while ((ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
      cmark_node* node = cmark_iter_get_node(iter);
      if (ev == CMARK_EVENT_ENTER) {
        enter(node);
      } else {
        exit(node);
      }
    }
    cmark_iter_free(iter);
  }

 private:
  // Lines of a node's remaining string content, by cmark-gfm's line ends.
  static int content_lines(cmark_node* node) {
    const char* content = cmark_node_get_string_content(node);
    std::string_view text = content ? content : "";
    int lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' || text[i] == '\r') {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++lines;
      }
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') ++lines;
    return lines;
  }

  // The line a pull reader starts the element on, where cmark-gfm's differs:
  // a paragraph begins after the link reference definitions removed from its
  // start; a table that interrupted a paragraph begins at its header row,
  // the last line of the paragraph it was made from, and the paragraph split
  // off before it (with no position of its own) where that paragraph began.
  static int start_line(cmark_node* node) {
    int start = cmark_node_get_start_line(node);
    if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH) {
      cmark_node* next = cmark_node_next(node);
      if (start == 0 && next) return cmark_node_get_start_line(next);
      int first = cmark_node_get_end_line(node) - content_lines(node) + 1;
      return first > start ? first : start;
    }
    if (std::strcmp(cmark_node_get_type_string(node), "table") == 0) {
      int lines = content_lines(node);
      return lines > 1 ? start + lines - 1 : start;
    }
    return start;
  }

  uint32_t line_feeds_at(cmark_node* node) const {
    int line = start_line(node);
    if (line < 1) return 0;
    size_t index = static_cast<size_t>(line) - 1;
    const std::vector<uint32_t>& before = lines_.line_feeds_before;
    return index < before.size() ? before[index] : before.back();
  }

  void start(cmark_node* node, MdTag tag) {
    MdEvent e;
    e.type = MdEventType::Start;
    e.tag = tag;
    e.line_feeds_before = line_feeds_at(node);
    if (tag == MdTag::Heading) e.heading_level = cmark_node_get_heading_level(node);
    if (tag == MdTag::Image) e.text = cmark_node_get_url(node) ? cmark_node_get_url(node) : "";
    sink_(e);
  }

  void end(MdTag tag) {
    MdEvent e;
    e.type = MdEventType::End;
    e.tag = tag;
    sink_(e);
  }

  void emit(MdEventType type, std::string_view text = {}) {
    MdEvent e;
    e.type = type;
    e.text = text;
    sink_(e);
  }

  void task_marker(cmark_node* item) {
    MdEvent e;
    e.type = MdEventType::TaskListMarker;
    e.checked = cmark_gfm_extensions_get_tasklist_item_checked(item);
    sink_(e);
  }

  void enter(cmark_node* node) {
    if (std::optional<MdEventType> type = leaf_event(node)) {
      emit(*type, literal(node));
      return;
    }
    std::optional<MdTag> tag = tag_of(node);
    if (!tag) return;
    switch (*tag) {
      case MdTag::Paragraph:
        start(node, is_tight_paragraph(node) ? MdTag::TightParagraph : MdTag::Paragraph);
        if (node == marker_paragraph_) {
          task_marker(cmark_node_parent(node));
          marker_paragraph_ = nullptr;
        }
        return;
      case MdTag::Item:
        start(node, MdTag::Item);
        if (is_task_item(node)) {
          cmark_node* first = cmark_node_first_child(node);
          if (first && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH) {
            marker_paragraph_ = first;
          } else {
            task_marker(node);
          }
        }
        return;
      case MdTag::CodeBlock: {
        MdEvent e;
        e.type = MdEventType::Start;
        e.tag = MdTag::CodeBlock;
        e.line_feeds_before = line_feeds_at(node);
        int fence_length = 0, fence_offset = 0;
        char fence_char = 0;
        e.fenced = cmark_node_get_fenced(node, &fence_length, &fence_offset, &fence_char) != 0;
        const char* info = cmark_node_get_fence_info(node);
        if (e.fenced && info) e.info = info;
        const int end_line = cmark_node_get_end_line(node);
        for (const auto& [line, id] : closing_anchors_) {
          if (e.fenced && line == end_line) e.closing_anchor = id;
        }
        sink_(e);
        emit(MdEventType::Text, literal(node));
        end(MdTag::CodeBlock);
        return;
      }
      case MdTag::HtmlBlock:
        start(node, MdTag::HtmlBlock);
        emit(MdEventType::Html, literal(node));
        end(MdTag::HtmlBlock);
        return;
      default:
        start(node, *tag);
        return;
    }
  }

  // Leaf nodes, code and HTML blocks included, are entered only.
  void exit(cmark_node* node) {
    std::optional<MdTag> tag = tag_of(node);
    if (!tag) return;
    if (*tag == MdTag::Paragraph && is_tight_paragraph(node)) tag = MdTag::TightParagraph;
    if (*tag == MdTag::Table) {
      MdEvent e;
      e.type = MdEventType::End;
      e.tag = MdTag::Table;
      e.text = after_last_pipe(cmark_node_get_end_line(node));
      sink_(e);
      return;
    }
    end(*tag);
  }

  std::string_view after_last_pipe(int line) const {
    if (line < 1 || static_cast<size_t>(line) > lines_.text.size()) return {};
    std::string_view text = lines_.text[static_cast<size_t>(line) - 1];
    const size_t pipe = text.rfind('|');
    return pipe == std::string_view::npos ? std::string_view() : text.substr(pipe + 1);
  }

  BodyLines lines_;
  const MdEventSink& sink_;
  std::vector<std::pair<int, std::string>> closing_anchors_;
  cmark_node* marker_paragraph_ = nullptr;
};

}  // namespace

void read_markdown_events(std::string_view body, const MdEventSink& sink) {
  const std::vector<FenceAnchorLine> candidates = fence_anchor_lines(body);
  if (candidates.empty()) {
    Parser parser;
    cmark_node* document = parser.parse(body);
    Walker(body, sink).walk(document);
    return;
  }
  // CommonMark lets no text follow a closing fence, so such a line leaves
  // its block open to the end of the container. The body is read with
  // every candidate's anchor blanked; the lines that then close a fenced
  // block keep the blank. Blanking a line changes only whether it closes a
  // fence, so the others are read again as written, where the anchor is
  // code or an opening fence's info, without moving any block.
  std::string text = blanked(body, candidates);
  auto parser = std::make_unique<Parser>();
  cmark_node* document = parser->parse(text);
  const std::vector<FenceAnchorLine> closers = closing_lines(document, candidates);
  if (closers.size() < candidates.size()) {
    text = blanked(body, closers);
    parser = std::make_unique<Parser>();
    document = parser->parse(text);
  }
  std::vector<std::pair<int, std::string>> closing;
  for (const FenceAnchorLine& c : closers) closing.emplace_back(c.line, std::string(c.id));
  Walker walker(text, sink);
  walker.set_closing_anchors(std::move(closing));
  walker.walk(document);
}

}  // namespace wiki
