/*
 * Returns the text as a new string, quoted by append_quoted's kDebug style.
 */
#include "wiki_engine/util/debug_quote.h"

#include "wiki_engine/util/quoted_text.h"

namespace wiki {

std::string quote_debug(std::string_view text) {
  std::string out;
  append_quoted(text, QuoteStyle::kDebug, out);
  return out;
}

}  // namespace wiki
