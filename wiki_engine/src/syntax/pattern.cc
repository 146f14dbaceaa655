#include "syntax/pattern.h"

#include <cstdio>
#include <cstdlib>

namespace wiki {
namespace {

// The code points with the Unicode White_Space property, as class ranges.
constexpr std::string_view kUnicodeSpaceRanges =
    "\\x{9}-\\x{D}\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}"
    "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}";

}  // namespace

std::string with_unicode_space(std::string_view perl_pattern) {
  std::string out;
  bool in_class = false;
  for (size_t i = 0; i < perl_pattern.size(); ++i) {
    const char c = perl_pattern[i];
    if (c == '\\' && i + 1 < perl_pattern.size()) {
      const char next = perl_pattern[++i];
      if (next == 's') {
        if (in_class) {
          out += kUnicodeSpaceRanges;
        } else {
          out += '[';
          out += kUnicodeSpaceRanges;
          out += ']';
        }
      } else {
        out += c;
        out += next;
      }
      continue;
    }
    if (c == '[' && !in_class) {
      in_class = true;
      out += c;
      // A ']' right after '[' or '[^' is a literal, not the class's end.
      if (i + 1 < perl_pattern.size() && perl_pattern[i + 1] == '^') out += perl_pattern[++i];
      if (i + 1 < perl_pattern.size() && perl_pattern[i + 1] == ']') out += perl_pattern[++i];
      continue;
    }
    if (c == ']' && in_class) in_class = false;
    out += c;
  }
  return out;
}

const re2::RE2* compile_pattern(std::string_view perl_pattern) {
  re2::RE2::Options options;
  options.set_encoding(re2::RE2::Options::EncodingUTF8);
  options.set_case_sensitive(true);
  options.set_longest_match(false);  // leftmost-first, as Perl
  options.set_posix_syntax(false);   // Perl syntax; `^`/`$` are text ends
  options.set_never_nl(false);       // matches may cross line breaks
  options.set_dot_nl(false);
  options.set_log_errors(false);
  const std::string pattern = with_unicode_space(perl_pattern);
  const auto* re = new re2::RE2(pattern, options);
  if (!re->ok()) {
    std::fprintf(stderr, "bad pattern %s: %s\n", pattern.c_str(), re->error().c_str());
    std::abort();
  }
  return re;
}

}  // namespace wiki
