#include "wiki_engine/query/fts_query.h"

#include <string_view>

#include "wiki_engine/util/unicode.h"

namespace wiki {

std::string fts_phrase(std::string_view text) {
  std::string phrase = "\"";
  for (char c : text) {
    if (c == '"') phrase += '"';
    phrase += c;
  }
  phrase += '"';
  return phrase;
}

std::optional<std::string> fts_terms(std::string_view words) {
  std::string terms;
  for (std::string_view piece : split_unicode_whitespace(words)) {
    if (!terms.empty()) terms += ' ';
    terms += fts_phrase(piece);
  }
  if (terms.empty()) return std::nullopt;
  return terms;
}

}  // namespace wiki
