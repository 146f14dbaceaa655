/*
 * Teaches cmark-gfm a container block for footnote definitions. `registered` builds the extension
 * and its node type once, on first use, and hands over the callbacks; the two public functions
 * return parts of that one object. During a parse `open_definition` tests whether a line starts a
 * definition, `match_definition` decides whether a later line still belongs to it, and
 * `can_contain` limits its children.
 */
#include "footnote_definitions.h"

#include <cmark-gfm-core-extensions.h>

namespace wiki {
namespace {

struct Registered {
  cmark_syntax_extension* extension;
  cmark_node_type type;
};

bool ends_label(unsigned char c) {
  return c == ']' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

// "[^label]:" and the spaces after it at the line's first non-space, as
// cmark-gfm's own footnote option recognises it.
cmark_node* open_definition(cmark_syntax_extension* extension, int indented, cmark_parser* parser,
                            cmark_node* parent, unsigned char* input, int len) {
  // Four or more columns of indentation are left to indented code.
  if (indented) return nullptr;
  int start = cmark_parser_get_first_nonspace(parser);
  int i = start;
  if (i + 1 >= len || input[i] != '[' || input[i + 1] != '^') return nullptr;
  i += 2;
  int label_start = i;
  while (i < len && !ends_label(input[i])) ++i;
  // The label needs at least one character, so "[^]:" is refused.
  if (i == label_start || i + 1 >= len || input[i] != ']' || input[i + 1] != ':') return nullptr;
  i += 2;
  while (i < len && (input[i] == ' ' || input[i] == '\t')) ++i;

  cmark_node* node =
      cmark_parser_add_child(parser, parent, footnote_definition_node_type(), start + 1);
  cmark_node_set_syntax_extension(node, extension);
  // The count is in bytes from the parser's current offset: for "[^a]: x" at offset 0, i is 6 and
  // the content starts at "x".
  cmark_parser_advance_offset(parser, reinterpret_cast<const char*>(input),
                              i - cmark_parser_get_offset(parser), 0);
  return node;
}

// Continuation lines are indented by four columns; blank lines keep it open.
int match_definition(cmark_syntax_extension*, cmark_parser* parser, unsigned char* input, int,
                     cmark_node*) {
  if (cmark_parser_get_indent(parser) >= 4) {
    // The last argument makes the 4 count columns, not bytes, so a tab can supply the indentation.
    cmark_parser_advance_offset(parser, reinterpret_cast<const char*>(input), 4, 1);
    return 1;
  }
  return cmark_parser_is_blank(parser);
}

// A list item needs a list around it and a document is a root, so neither may be a direct child.
int can_contain(cmark_syntax_extension*, cmark_node*, cmark_node_type child) {
  return (child & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK && child != CMARK_NODE_ITEM &&
         child != CMARK_NODE_DOCUMENT;
}

const char* type_string(cmark_syntax_extension*, cmark_node*) { return "footnote_definition"; }

const Registered& registered() {
  static const Registered instance = [] {
    // Lookups by name, such as of "table", find the core extensions only after this.
    cmark_gfm_core_extensions_ensure_registered();
    Registered r;
    r.type = cmark_syntax_extension_add_node(0);
    r.extension = cmark_syntax_extension_new("wiki_footnote_definition");
    cmark_syntax_extension_set_open_block_func(r.extension, open_definition);
    cmark_syntax_extension_set_match_block_func(r.extension, match_definition);
    cmark_syntax_extension_set_can_contain_func(r.extension, can_contain);
    cmark_syntax_extension_set_get_type_string_func(r.extension, type_string);
    return r;
  }();
  return instance;
}

}  // namespace

cmark_syntax_extension* footnote_definitions_extension() { return registered().extension; }

cmark_node_type footnote_definition_node_type() { return registered().type; }

}  // namespace wiki
