// The Markdown body as a stream of start/end events, the shape the page
// parser consumes, read with cmark-gfm (tables, footnotes, strikethrough,
// task lists). Where cmark-gfm's tree differs from a plain pull reader the
// stream follows the pull reader: the paragraphs of tight list items come
// as TightParagraph (a pull reader shows none, and they break no line), a
// task marker first inside the item's first paragraph, the table
// header's cells directly inside the head (no row), footnote definitions
// where they stand in the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace wiki {

enum class MdTag {
  Paragraph,
  TightParagraph,  // a paragraph of a tight list item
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
};

enum class MdEventType {
  Start,
  End,
  Text,  // text, code block text: `text`
  Code,  // inline code: `text`
  Html,  // block or inline HTML: `text`
  SoftBreak,
  HardBreak,
  Rule,
  TaskListMarker,  // `checked`
};

struct MdEvent {
  MdEventType type = MdEventType::Text;
  MdTag tag = MdTag::Paragraph;  // Start and End
  // Start: line feeds in the body before the element's source begins.
  uint32_t line_feeds_before = 0;
  int heading_level = 0;  // Start of Heading
  bool fenced = false;    // Start of CodeBlock
  std::string_view info;  // Start of a fenced CodeBlock
  // Start of a fenced CodeBlock: the id of the anchor that follows its
  // closing fence on that line ("``` ^b-…"), else empty.
  std::string_view closing_anchor;
  // Text, Code, Html; Image destination; End of Table: the source text
  // after the last "|" of the table's last line, which the table's cells
  // leave out when the row already has as many cells as the header.
  std::string_view text;
  bool checked = false;  // TaskListMarker
};

using MdEventSink = std::function<void(const MdEvent&)>;

// Calls `sink` for every event of `body`, in document order. A closing
// fence followed by an anchor and nothing else closes its block: the
// anchor is read as blanks (offsets and lines stay) and handed over as the
// block's closing_anchor.
void read_markdown_events(std::string_view body, const MdEventSink& sink);

}  // namespace wiki
