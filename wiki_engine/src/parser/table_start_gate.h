// A block extension for cmark-gfm, attached before the table extension: a
// table starts only where its header row is a paragraph's first line. The
// table extension would take the last line of any paragraph as a header and
// split the lines before it off; a pull reader keeps them one paragraph.
#pragma once

#include <cmark-gfm-extension_api.h>

namespace wiki {

// Created once per process; attach it before the "table" extension.
cmark_syntax_extension* table_start_gate_extension();

}  // namespace wiki
