/*
 * Pins the exact JSON that write_json_text appends for the edit result types, by comparing whole
 * strings, so key order and spacing count too. json_of gives the appending writer a fresh string
 * for each value.
 */
#include "wiki_engine/records/edit_results_json.h"

#include <gtest/gtest.h>

#include <string>

namespace wiki {
namespace {

template <typename T>
std::string json_of(const T& value) {
  std::string out;
  write_json_text(value, out);
  return out;
}

TEST(EditResultsJson, KeysInDeclarationOrderCompact) {
  EXPECT_EQ(json_of(WriteBlockResult{"b-abc12345", "--- before\n+++ after\n+x\n", false}),
            R"({"block_id":"b-abc12345","diff":"--- before\n+++ after\n+x\n","committed":false})");
  EXPECT_EQ(json_of(BlockEditResult{"notes/a.md", "b-abc12345", "", false, false}),
            R"({"page":"notes/a.md","block_id":"b-abc12345","diff":"","committed":false,)"
            R"("changed":false})");
  EXPECT_EQ(json_of(BlockEditResult{"a.md", "b-1", "d", true, true}),
            R"({"page":"a.md","block_id":"b-1","diff":"d","committed":true,"changed":true})");
  // The count is 2^64 - 1, the largest 64-bit unsigned value: it must come out digit for digit,
  // neither negative nor rounded.
  EXPECT_EQ(json_of(RenamePageResult{"a.md", "b/c.md", true, 18446744073709551615u}),
            R"({"from":"a.md","to":"b/c.md","moved_assets":true,)"
            R"("rewritten_refs":18446744073709551615})");
  EXPECT_EQ(json_of(DeletePageResult{"a.md", false, 3}),
            R"({"page":"a.md","deleted_assets":false,"inbound_refs":3})");
}

TEST(EditResultsJson, DiffTextEscapedAsTheWriterDoes) {
  WriteBlockResult r{"b-1", "-\"q\"\t\\\x1f\n+é/", true};
  EXPECT_EQ(json_of(r), R"({"block_id":"b-1","diff":"-\"q\"\t\\\u001f\n+é/","committed":true})");
}

}  // namespace
}  // namespace wiki
