#include "table_start_gate.h"

#include <cmark-gfm-core-extensions.h>

#include <string_view>

namespace wiki {
namespace {

// Line endings as cmark-gfm counts them: "\n", "\r\n" or a lone "\r".
size_t count_lines(std::string_view text) {
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lines;
    } else if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++lines;
    }
  }
  return lines;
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
  if (!content || count_lines(content) < 2) return nullptr;
  return parent;
}

}  // namespace

cmark_syntax_extension* table_start_gate_extension() {
  static cmark_syntax_extension* const extension = [] {
    cmark_gfm_core_extensions_ensure_registered();
    cmark_syntax_extension* e = cmark_syntax_extension_new("wiki_table_start_gate");
    cmark_syntax_extension_set_open_block_func(e, gate);
    return e;
  }();
  return extension;
}

}  // namespace wiki
