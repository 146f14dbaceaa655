// A block extension for cmark-gfm, attached before the table extension. The
// table extension takes the last line of any paragraph as a table header and
// splits the lines before it off; a pull reader lets a table interrupt a
// paragraph only when its header row begins with "|", and otherwise keeps
// the lines one paragraph.
#pragma once

#include <cmark-gfm-extension_api.h>

namespace wiki {

// Created once per process; attach it before the "table" extension.
cmark_syntax_extension* table_start_gate_extension();

}  // namespace wiki
