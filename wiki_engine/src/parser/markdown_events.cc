#include "markdown_events.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstring>
#include <vector>

#include "footnote_definitions.h"

namespace wiki {
namespace {

// cmark-gfm ends a line at "\n", "\r\n" or a lone "\r"; the page counts line
// feeds only. Entry k holds the line feeds before cmark's line k + 1.
std::vector<uint32_t> line_feeds_before_lines(std::string_view body) {
  std::vector<uint32_t> result{0};
  uint32_t line_feeds = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\n') {
      ++line_feeds;
      result.push_back(line_feeds);
    } else if (body[i] == '\r') {
      if (i + 1 < body.size() && body[i + 1] == '\n') {
        ++i;
        ++line_feeds;
      }
      result.push_back(line_feeds);
    }
  }
  return result;
}

class Parser {
 public:
  Parser() : parser_(cmark_parser_new(CMARK_OPT_DEFAULT)) {
    cmark_parser_attach_syntax_extension(parser_, footnote_definitions_extension());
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
    document_ = cmark_parser_finish(parser_);
    return document_;
  }

 private:
  cmark_parser* parser_;
  cmark_node* document_ = nullptr;
};

enum class Kind {
  Skip,  // the document, and anything unknown: its children still count
  Paragraph,
  Heading,
  BlockQuote,
  CodeBlock,
  HtmlBlock,
  List,
  Item,
  FootnoteDefinition,
  Table,
  TableHead,
  TableRow,
  TableCell,
  Emphasis,
  Strong,
  Strikethrough,
  Link,
  Image,
  Text,
  Code,
  Html,
  FootnoteReference,
  SoftBreak,
  HardBreak,
  Rule,
};

Kind kind_of(cmark_node* node) {
  cmark_node_type type = cmark_node_get_type(node);
  switch (type) {
    case CMARK_NODE_PARAGRAPH:
      return Kind::Paragraph;
    case CMARK_NODE_HEADING:
      return Kind::Heading;
    case CMARK_NODE_BLOCK_QUOTE:
      return Kind::BlockQuote;
    case CMARK_NODE_CODE_BLOCK:
      return Kind::CodeBlock;
    case CMARK_NODE_HTML_BLOCK:
      return Kind::HtmlBlock;
    case CMARK_NODE_LIST:
      return Kind::List;
    case CMARK_NODE_ITEM:
      return Kind::Item;
    case CMARK_NODE_THEMATIC_BREAK:
      return Kind::Rule;
    case CMARK_NODE_TEXT:
      return Kind::Text;
    case CMARK_NODE_CODE:
      return Kind::Code;
    case CMARK_NODE_HTML_INLINE:
      return Kind::Html;
    case CMARK_NODE_SOFTBREAK:
      return Kind::SoftBreak;
    case CMARK_NODE_LINEBREAK:
      return Kind::HardBreak;
    case CMARK_NODE_EMPH:
      return Kind::Emphasis;
    case CMARK_NODE_STRONG:
      return Kind::Strong;
    case CMARK_NODE_LINK:
      return Kind::Link;
    case CMARK_NODE_IMAGE:
      return Kind::Image;
    case CMARK_NODE_FOOTNOTE_REFERENCE:
      return Kind::FootnoteReference;
    default:
      break;
  }
  if (type == footnote_definition_node_type()) return Kind::FootnoteDefinition;
  const char* name = cmark_node_get_type_string(node);
  if (std::strcmp(name, "table") == 0) return Kind::Table;
  if (std::strcmp(name, "table_header") == 0) return Kind::TableHead;
  if (std::strcmp(name, "table_row") == 0) return Kind::TableRow;
  if (std::strcmp(name, "table_cell") == 0) return Kind::TableCell;
  if (std::strcmp(name, "strikethrough") == 0) return Kind::Strikethrough;
  // Task items are list items of the tasklist extension.
  if (std::strcmp(name, "tasklist") == 0) return Kind::Item;
  return Kind::Skip;
}

MdTag tag_of(Kind kind) {
  switch (kind) {
    case Kind::Paragraph:
      return MdTag::Paragraph;
    case Kind::Heading:
      return MdTag::Heading;
    case Kind::BlockQuote:
      return MdTag::BlockQuote;
    case Kind::CodeBlock:
      return MdTag::CodeBlock;
    case Kind::HtmlBlock:
      return MdTag::HtmlBlock;
    case Kind::List:
      return MdTag::List;
    case Kind::Item:
      return MdTag::Item;
    case Kind::FootnoteDefinition:
      return MdTag::FootnoteDefinition;
    case Kind::Table:
      return MdTag::Table;
    case Kind::TableHead:
      return MdTag::TableHead;
    case Kind::TableRow:
      return MdTag::TableRow;
    case Kind::TableCell:
      return MdTag::TableCell;
    case Kind::Emphasis:
      return MdTag::Emphasis;
    case Kind::Strong:
      return MdTag::Strong;
    case Kind::Strikethrough:
      return MdTag::Strikethrough;
    case Kind::Link:
      return MdTag::Link;
    case Kind::Image:
      return MdTag::Image;
    default:
      return MdTag::Paragraph;
  }
}

std::string_view literal(cmark_node* node) {
  const char* text = cmark_node_get_literal(node);
  return text ? std::string_view(text) : std::string_view();
}

bool is_task_item(cmark_node* node) {
  return std::strcmp(cmark_node_get_type_string(node), "tasklist") == 0;
}

// A pull reader shows no paragraphs inside the items of a tight list.
bool is_tight_paragraph(cmark_node* paragraph) {
  cmark_node* item = cmark_node_parent(paragraph);
  if (!item || cmark_node_get_type(item) != CMARK_NODE_ITEM) return false;
  cmark_node* list = cmark_node_parent(item);
  return list && cmark_node_get_type(list) == CMARK_NODE_LIST && cmark_node_get_list_tight(list);
}

class Walker {
 public:
  Walker(std::string_view body, const MdEventSink& sink)
      : line_feeds_(line_feeds_before_lines(body)), sink_(sink) {}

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
  uint32_t line_feeds_at(cmark_node* node) const {
    int line = cmark_node_get_start_line(node);
    if (line < 1) return 0;
    size_t index = static_cast<size_t>(line) - 1;
    return index < line_feeds_.size() ? line_feeds_[index] : line_feeds_.back();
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
    Kind kind = kind_of(node);
    switch (kind) {
      case Kind::Skip:
        return;
      case Kind::Paragraph:
        if (!is_tight_paragraph(node)) start(node, MdTag::Paragraph);
        if (node == marker_paragraph_) {
          task_marker(cmark_node_parent(node));
          marker_paragraph_ = nullptr;
        }
        return;
      case Kind::Item:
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
      case Kind::CodeBlock: {
        MdEvent e;
        e.type = MdEventType::Start;
        e.tag = MdTag::CodeBlock;
        e.line_feeds_before = line_feeds_at(node);
        int fence_length = 0, fence_offset = 0;
        char fence_char = 0;
        e.fenced = cmark_node_get_fenced(node, &fence_length, &fence_offset, &fence_char) != 0;
        const char* info = cmark_node_get_fence_info(node);
        if (e.fenced && info) e.info = info;
        sink_(e);
        emit(MdEventType::Text, literal(node));
        end(MdTag::CodeBlock);
        return;
      }
      case Kind::HtmlBlock:
        start(node, MdTag::HtmlBlock);
        emit(MdEventType::Html, literal(node));
        end(MdTag::HtmlBlock);
        return;
      case Kind::Text:
        emit(MdEventType::Text, literal(node));
        return;
      case Kind::Code:
        emit(MdEventType::Code, literal(node));
        return;
      case Kind::Html:
        emit(MdEventType::Html, literal(node));
        return;
      case Kind::FootnoteReference:
        emit(MdEventType::FootnoteReference, literal(node));
        return;
      case Kind::SoftBreak:
        emit(MdEventType::SoftBreak);
        return;
      case Kind::HardBreak:
        emit(MdEventType::HardBreak);
        return;
      case Kind::Rule:
        emit(MdEventType::Rule);
        return;
      default:
        start(node, tag_of(kind));
        return;
    }
  }

  void exit(cmark_node* node) {
    Kind kind = kind_of(node);
    switch (kind) {
      case Kind::Skip:
        return;
      case Kind::Paragraph:
        if (!is_tight_paragraph(node)) end(MdTag::Paragraph);
        return;
      default:
        end(tag_of(kind));
        return;
    }
  }

  std::vector<uint32_t> line_feeds_;
  const MdEventSink& sink_;
  cmark_node* marker_paragraph_ = nullptr;
};

}  // namespace

void read_markdown_events(std::string_view body, const MdEventSink& sink) {
  Parser parser;
  cmark_node* document = parser.parse(body);
  Walker(body, sink).walk(document);
}

}  // namespace wiki
