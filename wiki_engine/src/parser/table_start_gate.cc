#include "table_start_gate.h"

#include <string_view>

namespace wiki {
namespace {

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// The paragraph's last line would be the header: true when it is not its
// only line and does not begin with "|".
bool header_cannot_interrupt(std::string_view content) {
  while (!content.empty() && is_line_end(content.back())) content.remove_suffix(1);
  size_t last_break = content.find_last_of("\r\n");
  if (last_break == std::string_view::npos) return false;
  std::string_view header = content.substr(last_break + 1);
  size_t first = header.find_first_not_of(" \t");
  return first == std::string_view::npos || header[first] != '|';
}

// Only "|", "-", ":" and blanks, with at least one "-".
bool looks_like_delimiter_row(const unsigned char* line, int len) {
  bool dash = false;
  for (int i = 0; i < len; ++i) {
    switch (line[i]) {
      case '-':
        dash = true;
        break;
      case '|':
      case ':':
      case ' ':
      case '\t':
      case '\r':
      case '\n':
        break;
      default:
        return false;
    }
  }
  return dash;
}

// Returning the paragraph itself ends the search for a new block, and the
// line joins the paragraph as its text, as when nothing opens.
cmark_node* gate(cmark_syntax_extension*, int indented, cmark_parser* parser, cmark_node* parent,
                 unsigned char* input, int len) {
  if (indented || cmark_node_get_type(parent) != CMARK_NODE_PARAGRAPH) return nullptr;
  int start = cmark_parser_get_first_nonspace(parser);
  if (start >= len || !looks_like_delimiter_row(input + start, len - start)) return nullptr;
  const char* content = cmark_node_get_string_content(parent);
  if (!content || !header_cannot_interrupt(content)) return nullptr;
  return parent;
}

}  // namespace

cmark_syntax_extension* table_start_gate_extension() {
  static cmark_syntax_extension* const extension = [] {
    cmark_syntax_extension* e = cmark_syntax_extension_new("wiki_table_start_gate");
    cmark_syntax_extension_set_open_block_func(e, gate);
    return e;
  }();
  return extension;
}

}  // namespace wiki
