// A block extension for cmark-gfm that reads "[^label]:" footnote
// definitions as containers left where they stand. cmark-gfm's own footnote
// option moves referenced definitions to the end of the document and drops
// unreferenced ones; the page's blocks must keep their order.
#pragma once

#include <cmark-gfm-extension_api.h>

namespace wiki {

// The extension, created once per process; attach it to each parser.
cmark_syntax_extension* footnote_definitions_extension();

// The node type of a definition.
cmark_node_type footnote_definition_node_type();

}  // namespace wiki
