/*
 * Finds words in UTF-8 text, lower-cases it and searches it. Both word splitters share runs_of and
 * differ only in the test that decides which characters belong to a word; next_char decodes for
 * them and reports invalid bytes as negative values, which end a word.
 */
#include "wiki_engine/util/unicode_words.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "util/utf8_next.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// The maximal runs of characters for which `in_word` holds, in order.
template <typename InWord>
std::vector<std::string_view> runs_of(std::string_view text, InWord in_word) {
  std::vector<std::string_view> words;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t at = i;
    if (in_word(next_char(text, &i))) continue;
    // No empty runs are stored. In "a, b" the comma at 1 yields "a" and moves `start` to 2; the
    // space at 2 yields nothing, and "b" is added after the loop.
    if (at > start) words.push_back(text.substr(start, at - start));
    start = i;
  }
  if (text.size() > start) words.push_back(text.substr(start));
  return words;
}

// Letters, numbers and the kana, CJK and Hangul blocks.
bool is_question_word_char(UChar32 c) {
  if (c < 0) return false;
  // Whole blocks count, so the katakana middle dot U+30FB belongs to a word although it is
  // punctuation.
  if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF))
    return true;
  // Unlike is_word_char this leaves out the underscore: "a_b" is one word run but two question
  // words.
  const int32_t mask = U_GC_L_MASK | U_GC_N_MASK;
  return (U_GET_GC_MASK(c) & mask) != 0;
}

}  // namespace

bool is_word_char(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  if (c == '_' || u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(c);
  // All three number categories count, so "²" is a word character too.
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::vector<std::string_view> word_runs(std::string_view text) {
  return runs_of(text, [](UChar32 c) { return c >= 0 && is_word_char(static_cast<char32_t>(c)); });
}

std::vector<std::string_view> question_words(std::string_view text) {
  return runs_of(text, is_question_word_char);
}

// "a b" and empty text give false; "a-b" and any invalid byte give true.
bool has_non_word_chars(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const UChar32 c = next_char(text, &i);
    if (c < 0) return true;
    const auto cp = static_cast<char32_t>(c);
    if (!is_word_char(cp) && !is_unicode_whitespace(cp)) return true;
  }
  return false;
}

size_t count_chars(std::string_view text) {
  size_t n = 0;
  // Skips continuation bytes, so the two bytes of "é" count once. The text is taken to be valid
  // UTF-8.
  for (char byte : text) n += (static_cast<uint8_t>(byte) & 0xC0) != 0x80;
  return n;
}

std::string lower_unicode(std::string_view text) {
  // ASCII text, by far the most common, maps byte by byte.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    std::string lowered(text);
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
  }
  // ICU puts U+FFFD in place of invalid bytes.
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string lowered;
  wide.toLower(icu::Locale::getRoot()).toUTF8String(lowered);
  return lowered;
}

// The needle must already be lower-cased, best by lower_unicode: "Foo" can never match. An empty
// needle matches any text.
bool contains_lowered(std::string_view text, std::string_view lowered_needle) {
  return lower_unicode(text).find(lowered_needle) != std::string::npos;
}

}  // namespace wiki
