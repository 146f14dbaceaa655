#include "wiki_commands/reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wiki {
namespace {

TEST(CommandReply, ErrorFormIsAJsonStringWithTheChannelsEscapes) {
  EXPECT_EQ(ipc_error_from_text("page not found: a.md"), R"("page not found: a.md")");
  EXPECT_EQ(ipc_error_from_text("q\"b\\n\nt\t\x01/\x7f\xC3\xA9"),
            "\"q\\\"b\\\\n\\nt\\t\\u0001/\x7f\xC3\xA9\"");
  EXPECT_EQ(ipc_error_from_text(""), R"("")");
}

// A message may quote a name taken from a file or a request; the reply must
// still be valid JSON, for the window and for serve alike.
TEST(CommandReply, ErrorFormReplacesInvalidUtf8) {
  struct Case {
    std::string text;
    std::string body;
  };
  const Case cases[] = {
      {"page not found: c\xFF.md", "\"page not found: c\uFFFD.md\""},
      {"\xC3", "\"\uFFFD\""},
      {"\xE2\x82x", "\"\uFFFDx\""},  // one U+FFFD for a cut-off sequence
      {"\xF0\x9F\x98\x80\xED\xA0\x80", "\"\xF0\x9F\x98\x80\uFFFD\uFFFD\uFFFD\""},  // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(ipc_error_from_text(c.text), c.body) << c.body;
}

TEST(CommandReply, ValuesAreCompactJson) {
  EXPECT_EQ(ipc_response(std::string("/w/root")), R"("/w/root")");
  EXPECT_EQ(ipc_response(std::vector<std::string>{}), "[]");
  EXPECT_EQ(ipc_response(std::optional<uint32_t>()), "null");
  EXPECT_EQ(ipc_null_response(), "null");
  JsonValue generic = {{"b", 1}, {"a", {2.0, nullptr}}};
  EXPECT_EQ(ipc_response(generic), R"({"a":[2.0,null],"b":1})");
}

TEST(CommandReply, EngineErrorsBecomeTheirDisplayText) {
  Result<int, std::string> r =
      as_message(WikiResult<int>(failure(WikiError::page_not_found("a.md"))));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "page not found: a.md");
  Result<void, std::string> v = as_message(WikiResult<void>(failure(WikiError::io("denied"))));
  EXPECT_EQ(v.error(), "io error: denied");
  EXPECT_EQ(*as_message(WikiResult<int>(7)), 7);
}

}  // namespace
}  // namespace wiki
