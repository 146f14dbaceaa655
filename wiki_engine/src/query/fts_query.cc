#include "wiki_engine/query/fts_query.h"

#include <string_view>
#include <vector>

#include "wiki_engine/util/cjk_text.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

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

namespace {

// FTS5 reads these as white space between the parts of an expression.
bool is_fts_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The texts of the phrases of `expression`, inner quotes undoubled; none
// when it holds anything but phrases and white space, or no phrase.
std::optional<std::vector<std::string>> phrase_texts(std::string_view expression) {
  std::vector<std::string> texts;
  size_t i = 0;
  for (;;) {
    while (i < expression.size() && is_fts_space(expression[i])) ++i;
    if (i == expression.size()) break;
    if (expression[i] != '"') return std::nullopt;
    std::string text;
    for (++i;; ++i) {
      if (i == expression.size()) return std::nullopt;
      if (expression[i] != '"') {
        text += expression[i];
      } else if (i + 1 < expression.size() && expression[i + 1] == '"') {
        text += '"';
        ++i;
      } else {
        break;
      }
    }
    ++i;
    // A phrase must be followed by white space or the end: "*", ":" and
    // the rest make it an operand of something else.
    if (i < expression.size() && !is_fts_space(expression[i])) return std::nullopt;
    texts.push_back(std::move(text));
  }
  if (texts.empty()) return std::nullopt;
  return texts;
}

void append(std::optional<std::string>& to, const std::string& part) {
  if (to) {
    *to += ' ';
    *to += part;
  } else {
    to = part;
  }
}

}  // namespace

FullTextMatch split_full_text(std::string_view expression) {
  const std::optional<std::vector<std::string>> texts = phrase_texts(expression);
  if (!texts || !has_cjk(expression)) return {std::string(expression), std::nullopt, {}};
  FullTextMatch match;
  for (const std::string& text : *texts) {
    if (!has_cjk(text)) {
      append(match.words, fts_phrase(text));
      continue;
    }
    for (const CjkPiece& piece : cjk_pieces(text)) {
      if (!piece.cjk) {
        if (!word_runs(piece.text).empty()) append(match.words, fts_phrase(piece.text));
      } else if (const size_t chars = count_chars(piece.text); chars == 1) {
        append(match.runs, fts_phrase(piece.text) + "*");
      } else if (chars <= kIndexedRunChars) {
        append(match.runs, fts_phrase(piece.text));
      } else {
        append(match.runs, fts_phrase(utf8_prefix(piece.text, kIndexedRunChars)));
        match.long_runs.emplace_back(piece.text);
      }
    }
  }
  return match;
}

}  // namespace wiki
