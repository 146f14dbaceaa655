/*
 * Prepares a typed text for full-text search, as one quoted phrase or as its longest word.
 */
#include "search_text.h"

#include <vector>

#include "wiki_engine/query/fts_query.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {

std::optional<std::string> to_fts_phrase(std::string_view text) {
  const std::string_view trimmed = trim_unicode(text);
  if (trimmed.empty()) return std::nullopt;
  return fts_phrase(trimmed);
}

std::optional<std::string> longest_search_word(std::string_view text) {
  std::optional<std::string_view> best;
  size_t best_chars = 0;
  for (std::string_view word : word_runs(text)) {
    const size_t chars = count_chars(word);
    // The first word enters whatever its length; in "one two three", "two" (3) does not replace
    // "one", but "three" (5) does.
    if (best && chars <= best_chars) continue;
    best = word;
    best_chars = chars;
  }
  if (!best) return std::nullopt;
  return std::string(*best);
}

}  // namespace wiki
