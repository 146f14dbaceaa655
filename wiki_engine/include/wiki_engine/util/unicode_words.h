// Words and letter case of search texts, by Unicode properties rather than
// ASCII, so that a search treats every script alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wiki {

// A letter (Alphabetic), a number (Nd, Nl, No) or the underscore.
bool is_word_char(char32_t cp);

// The maximal runs of word characters of `text`, in order; every other
// character, and every invalid UTF-8 byte, separates words.
std::vector<std::string_view> word_runs(std::string_view text);

// The words of a question as a search sees them: maximal runs of letters
// (L*), numbers (N*) and characters of the kana, CJK and Hangul blocks;
// the underscore and all punctuation separate words.
std::vector<std::string_view> question_words(std::string_view text);

// True when some character of `text` is neither a word character nor
// white space; an invalid UTF-8 byte counts as such a character.
bool has_non_word_chars(std::string_view text);

// The number of characters (Unicode scalar values) of valid UTF-8 `text`.
size_t count_chars(std::string_view text);

// The full Unicode lower-case mapping of `text` (final sigma by its
// context); invalid UTF-8 bytes become U+FFFD.
std::string lower_unicode(std::string_view text);

// True when `text`, lower-cased as above, contains `lowered_needle`.
bool contains_lowered(std::string_view text, std::string_view lowered_needle);

}  // namespace wiki
