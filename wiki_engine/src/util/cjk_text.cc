/*
 * Finds Han, Hiragana and Katakana letters in UTF-8 text and cuts text into alternating runs with
 * and without them. Both scans let next_char move the index on and ask is_cjk_char about the code
 * point. A negative result from next_char counts as not CJK.
 */
#include "wiki_engine/util/cjk_text.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "util/utf8_next.h"

namespace wiki {
namespace {

// The first CJK character is U+2E80, three bytes from 0xE2 on: a byte
// below that lead starts no CJK character.
constexpr unsigned char kFirstCjkLead = 0xE2;

}  // namespace

bool is_cjk_char(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  if (c < 0x2E80 || c > 0x10FFFF) return false;
  // uscript_hasScript also accepts punctuation these scripts share, such as U+3002, so the
  // category test must keep it out.
  if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_NL_MASK)) == 0) return false;
  return uscript_hasScript(c, USCRIPT_HAN) || uscript_hasScript(c, USCRIPT_HIRAGANA) ||
         uscript_hasScript(c, USCRIPT_KATAKANA);
}

bool has_cjk(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < kFirstCjkLead) {
      ++i;
      continue;
    }
    const UChar32 c = next_char(text, &i);
    if (c >= 0 && is_cjk_char(static_cast<char32_t>(c))) return true;
  }
  return false;
}

std::vector<CjkPiece> cjk_pieces(std::string_view text) {
  std::vector<CjkPiece> pieces;
  size_t start = 0;
  bool in_run = false;
  size_t i = 0;
  while (i < text.size()) {
    const size_t at = i;
    const UChar32 c = next_char(text, &i);
    const bool cjk = c >= 0 && is_cjk_char(static_cast<char32_t>(c));
    if (cjk == in_run) continue;
    // Nothing is pushed when the text opens with a CJK character, as no run precedes it.
    if (at > start) pieces.push_back({text.substr(start, at - start), in_run});
    start = at;
    in_run = cjk;
  }
  if (text.size() > start) pieces.push_back({text.substr(start), in_run});
  return pieces;
}

}  // namespace wiki
