/*
 * Lower-cases UTF-8 text and compares text without regard to ASCII case. Pure ASCII is mapped byte
 * by byte; anything else goes through ICU.
 */
#include "util/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "wiki_engine/util/unicode.h"

namespace wiki {

std::string lowercase_unicode(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  const std::string valid = utf8_lossy(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), valid.size()));
  // The root locale keeps the result independent of the machine's language; Turkish rules would
  // map "I" to a dotless i.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Other letters must match byte for byte, so "É" and "é" differ.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace wiki
