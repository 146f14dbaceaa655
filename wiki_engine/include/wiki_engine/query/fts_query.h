// Turning a person's words into full-text queries. Inside double quotes
// FTS5 reads only terms, so quoted words never act as operators (AND, OR,
// NOT, NEAR, "*", "(", ":") and never make a syntax error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wiki {

// `text` as one phrase: inner double quotes doubled, the whole wrapped in
// double quotes.
std::string fts_phrase(std::string_view text);

// Each white-space separated piece of `words` as its own phrase, joined by
// spaces, so a block matches when it holds every piece; none when `words`
// is blank.
std::optional<std::string> fts_terms(std::string_view words);

// A full-text query as the two indexes take it: `words` for `fts`, and
// `runs` for `fts_cjk`, which finds each run of Chinese or Japanese
// characters as a substring: a run of two or more as the phrase of its
// pairs, one character as the prefix of a pair. A block must match both
// when both are there.
// A run longer than kIndexedRunChars characters is looked up by its first
// kIndexedRunChars alone, so that no query reads more than that many
// lists of pairs; the whole run is in `long_runs`, which a hit's text must
// hold besides.
inline constexpr size_t kIndexedRunChars = 64;

struct FullTextMatch {
  std::optional<std::string> words;
  std::optional<std::string> runs;
  std::vector<std::string> long_runs;
};

// `expression` split between the indexes. An expression of phrases alone
// (what fts_phrase and fts_terms write) gives up its runs of CJK
// characters: each becomes one condition of `runs`, and the text on
// either side of it a phrase of its own in `words` when it holds a word.
// Any other expression, and one without CJK characters, is `words`
// unchanged.
FullTextMatch split_full_text(std::string_view expression);

}  // namespace wiki
