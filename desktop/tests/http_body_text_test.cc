// Reply bodies decoded by the charset their Content-Type names, a
// byte-order mark first, UTF-8 otherwise, invalid bytes as U+FFFD.
#include "llm_http/http_body_text.h"

#include <gtest/gtest.h>

#include <string>

namespace wiki {
namespace {

// Raw bodies paired with Content-Type values run through http_body_text, and each result must
// equal the expected UTF-8 text byte for byte. Some cases set a mark against a conflicting charset
// to show which one wins.
TEST(HttpBodyText, DecodesByMarkThenCharsetThenUtf8) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    // A std::string, because UTF-16 bodies contain zero bytes; the s suffix keeps them, where a
    // plain literal would end at the first.
    std::string body;
    const char* content_type;
    // Some literals are split because a hex escape takes in following hex digits: \xFFb would be
    // one escape.
    std::string text;
  } cases[] = {
      {"UTF-8 without a header", "caf\xC3\xA9", "", "caf\xC3\xA9"},
      {"UTF-16LE by its mark, no charset", "\xFF\xFE{\0\"\0\xE9\0\"\0}\0"s, "application/json",
       "{\"\xC3\xA9\"}"},
      {"UTF-16BE by its mark over a wrong charset", "\xFE\xFF\0o\0k"s,
       "text/plain; charset=iso-8859-1", "ok"},
      {"a UTF-8 mark is dropped", "\xEF\xBB\xBFok", "text/plain; charset=utf-16le", "ok"},
      {"latin1 label decodes as windows-1252", "caf\xE9 \x80", "text/plain; charset=latin1",
       "caf\xC3\xA9 \xE2\x82\xAC"},
      {"quoted, upper-case label among parameters", "\xE9",
       "text/plain; format=flowed; CHARSET=\"ISO-8859-1\"", "\xC3\xA9"},
      {"Shift_JIS", "\x82\xA0", "application/json;charset=shift_jis", "\xE3\x81\x82"},
      {"an unknown label falls back to UTF-8", "caf\xC3\xA9", "text/plain; charset=klingon",
       "caf\xC3\xA9"},
      {"invalid UTF-8 becomes U+FFFD",
       "a\xFF"
       "b",
       "application/json",
       "a\xEF\xBF\xBD"
       "b"},
      {"an unpaired surrogate in UTF-16LE",
       "\xFF\xFE\x00\xD8"
       "a\0"s,
       "",
       "\xEF\xBF\xBD"
       "a"},
      {"the replacement encoding", "anything", "text/plain; charset=iso-2022-kr", "\xEF\xBF\xBD"},
  };
  // Under iso-2022-kr the eight letters must become a single U+FFFD, not one each.
  for (const Case& c : cases) EXPECT_EQ(http_body_text(c.body, c.content_type), c.text) << c.what;
}

}  // namespace
}  // namespace wiki
