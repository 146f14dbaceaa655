#include "wiki_engine/util/unicode.h"

#include <gtest/gtest.h>

namespace wiki {
namespace {

TEST(Unicode, TrimRemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"  a b  ", "a b"},
      {"\t\n\r a\f\v", "a"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},      // no-break space, ideographic space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not White_Space
      {"\xC2 a", "\xC2 a"},                // a stray lead byte stops the trim
      {"a \xE2\x80\xA8", "a"},             // line separator
  };
  for (const Case& c : cases) EXPECT_EQ(trim_unicode(c.in), c.out) << c.in;
}

TEST(Unicode, SplitAtUnicodeWhiteSpace) {
  using Runs = std::vector<std::string_view>;
  EXPECT_EQ(split_unicode_whitespace(""), Runs{});
  EXPECT_EQ(split_unicode_whitespace("  \t "), Runs{});
  EXPECT_EQ(split_unicode_whitespace(" rust\xC2\xA0{.x}  b "), (Runs{"rust", "{.x}", "b"}));
  // An overlong encoding of a space is not a space.
  EXPECT_EQ(split_unicode_whitespace("a\xC0\xA0"
                                     "b"),
            Runs{"a\xC0\xA0"
                 "b"});
}

TEST(Unicode, LossyDecodingReplacesEachMaximalSubpartAndValidityAgrees) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xE2\x82", r},  // truncated three-byte sequence: one subpart
      {"\xE2\x82x", r + "x"},
      {"\xED\xA0\x80", r + r + r},  // surrogate: each byte on its own
      {"\xF0\x9F\x98", r},
      {"\xC0\xAF", r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"", ""},
      // ASCII runs longer than a word, around and between the rest.
      {"0123456789abcdef", "0123456789abcdef"},
      {"0123456789\xFF"
       "abcdefghij",
       "0123456789" + r + "abcdefghij"},
      {"abcdefgh\xC3\xA9"
       "abcdefgh\xC3\xA9",
       "abcdefgh\xC3\xA9"
       "abcdefgh\xC3\xA9"},
      {"abcdefghijklmnop\xE2\x82", "abcdefghijklmnop" + r},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out);
    // Valid exactly when lossy decoding changes nothing.
    EXPECT_EQ(is_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(Utf8Prefix, CountsCharactersNotBytes) {
  struct Case {
    std::string in;
    size_t chars;
    std::string out;
  };
  const Case cases[] = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 9, "abc"},
      {"", 4, ""},
      {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},
      {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},  // four bytes, one character
      {"\xE2\x82x", 1, "\xE2\x82"},                  // one invalid subpart, one character
      {"ab", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_prefix(c.in, c.chars), c.out) << c.in;
}

}  // namespace
}  // namespace wiki
