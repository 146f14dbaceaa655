// Unicode helpers over UTF-8 text. "Trim" in this code base means Unicode
// White_Space unless a rule says ASCII.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wiki {

// True for the code points with the Unicode White_Space property.
bool is_unicode_whitespace(char32_t cp);

// `text` without leading and trailing Unicode white space. Invalid UTF-8
// bytes count as non-space.
std::string_view trim_unicode(std::string_view text);

// The runs of `text` between Unicode white space, empty runs left out.
// Invalid UTF-8 bytes count as non-space.
std::vector<std::string_view> split_unicode_whitespace(std::string_view text);

// True when `bytes` is entirely valid UTF-8 (no overlongs, surrogates or
// truncated sequences).
bool is_utf8(std::string_view bytes);

// `bytes` as valid UTF-8: every maximal invalid subpart becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The first `max_chars` characters of `text`, all of it when it is shorter;
// a maximal invalid subpart counts as one character. Never splits a
// character.
std::string_view utf8_prefix(std::string_view text, size_t max_chars);

}  // namespace wiki
