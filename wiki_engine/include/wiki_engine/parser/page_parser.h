// Reads the text of one page file into its block tree. A pure function of
// the text: no file, no database, no failure.
#pragma once

#include <string_view>

#include "wiki_engine/parser/parsed_page.h"

namespace wiki {

// `text` is UTF-8 (callers replace invalid bytes first). Blocks without an
// anchor get fresh ids at every call.
ParsedPage parse_page(std::string_view text);

}  // namespace wiki
