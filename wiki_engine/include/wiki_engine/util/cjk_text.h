// Chinese and Japanese text is written without spaces between its words,
// so no word index can cut it into them: a run of its characters is
// searched as a substring instead (store/cjk_pairs.h).
#pragma once

#include <string_view>
#include <vector>

namespace wiki {

// A letter or letter number of the Han, Hiragana or Katakana script,
// script extensions included (the prolonged sound mark, the iteration
// marks); the punctuation of those scripts is not.
bool is_cjk_char(char32_t cp);

// True when `text` holds a CJK character.
bool has_cjk(std::string_view text);

// One piece of a text: a maximal run of CJK characters, or what lies
// between two runs.
struct CjkPiece {
  std::string_view text;
  bool cjk = false;
};

// `text` as its CJK runs and the pieces between them, in order; together
// the pieces are the whole text. An invalid UTF-8 byte is no CJK character.
std::vector<CjkPiece> cjk_pieces(std::string_view text);

}  // namespace wiki
