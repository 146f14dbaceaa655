// Compiling and iterating the wiki's regular expressions. The patterns are
// written in Perl syntax with `\s` meaning Unicode white space; RE2's own `\s`
// is ASCII only, so compile_pattern spells the class out.
#pragma once

#include <re2/re2.h>

#include <string>
#include <string_view>

namespace wiki {

// `perl_pattern` with every `\s` replaced by the Unicode White_Space class.
std::string with_unicode_space(std::string_view perl_pattern);

// Compiles `perl_pattern` (after with_unicode_space) case-sensitively,
// leftmost-first, with `^`/`$` at the ends of the whole text. The result is
// never freed, so it stays valid for threads still running at exit. A
// pattern that does not compile is a programming error and aborts.
const re2::RE2* compile_pattern(std::string_view perl_pattern);

inline size_t offset_in(std::string_view text, const re2::StringPiece& piece) {
  return static_cast<size_t>(piece.data() - text.data());
}

// Calls fn(groups) for each successive non-overlapping match of `re` in
// `text`, `groups` holding the whole match and every capture group. Each
// search starts where the previous match ended, with the whole text as
// context, so `^` only matches at its very start.
template <typename Fn>
void for_each_match(const re2::RE2& re, std::string_view text, Fn fn) {
  constexpr int kMaxGroups = 4;
  const int ngroups = re.NumberOfCapturingGroups() + 1;
  re2::StringPiece groups[kMaxGroups];
  const re2::StringPiece whole(text.data(), text.size());
  size_t pos = 0;
  while (pos <= text.size() &&
         re.Match(whole, pos, text.size(), re2::RE2::UNANCHORED, groups, ngroups)) {
    fn(static_cast<const re2::StringPiece*>(groups));
    const size_t end = offset_in(text, groups[0]) + groups[0].size();
    if (groups[0].empty()) {
      // Step over one whole character so the next search makes progress.
      pos = end + 1;
      while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    } else {
      pos = end;
    }
  }
}

}  // namespace wiki
