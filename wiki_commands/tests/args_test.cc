// Argument kinds read from a call, as a table: each case reads one argument
// of one kind and shows the value's JSON text or the message text.
#include "wiki_commands/args.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wiki_commands/reply.h"
#include "wiki_engine/json/reader.h"

namespace wiki {
namespace {

// One required and one optional field, which is enough to show both a missing field and one that
// falls back to null.
struct Filter {
  std::string key;
  std::optional<std::string> value;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the template, so the unnamed
// namespace is closed before it and opened again after it. It must also come before the readers
// below, which use Filter as a record.
template <>
struct RecordTraits<Filter> {
  // This name shows up in the messages, as in "expected struct Filter".
  static constexpr std::string_view name = "Filter";
  // The order counts: a record may also be sent as an array, which is read by position, so
  // ["k","v"] gives key "k" and value "v".
  static inline const auto fields =
      std::make_tuple(field("key", &Filter::key), optional_field("value", &Filter::value));
};

namespace {

using Reader = std::function<std::string(const CommandArgs&)>;

// The value as its reply text, or the message.
template <typename T>
std::string shown(const Result<T, std::string>& r) {
  // No JSON text begins with "error", so a failure cannot be mistaken for a value, not even for a
  // string that holds the same words.
  return r.ok() ? ipc_response(r.value()) : "error: " + r.error();
}

// Each reader has its key built in, so a row in the table must use that key: "page" here. Under
// another key the value counts as missing.
const Reader kText = [](const CommandArgs& a) { return shown(a.text("page")); };
const Reader kOptionalText = [](const CommandArgs& a) { return shown(a.optional_text("scope")); };
const Reader kOptionalFlag = [](const CommandArgs& a) { return shown(a.optional_flag("dryRun")); };
const Reader kOptionalCount = [](const CommandArgs& a) { return shown(a.optional_count("limit")); };
const Reader kRecord = [](const CommandArgs& a) { return shown(a.record<Filter>("op")); };
const Reader kRecordList = [](const CommandArgs& a) { return shown(a.list<Filter>("filters")); };
// Bytes show that the range of the element type is checked inside a list: 255 passes and 256 does
// not.
const Reader kByteList = [](const CommandArgs& a) { return shown(a.list<uint8_t>("bytes")); };

// The kind serves the failure output alone; what is read, and how, depends on the reader.
struct Case {
  const char* kind;
  Reader read;
  const char* arguments;
  std::string shown;
};

// Builds the frame that these failures share, so a row spells out just its detail. The command
// name in it must match the one the tests give to CommandArgs.
std::string arg_error(const char* key, const std::string& detail) {
  return std::string("error: invalid args `") + key + "` for command `wiki_probe`: " + detail;
}

// Null and a missing key both fail for a required text but read as none for an optional one, while
// an empty string is a value for both. Wrong types are refused, not converted: "3" is no count and
// "yes" is no flag.
TEST(CommandArgs, KindsReadTheirValuesOrNameTheFailure) {
  // Counts run from 0 to 4294967295, the largest 32-bit value; one more is refused, and so is 2.0,
  // because it is written as a floating point number. A record as an object may hold unknown keys,
  // which are dropped, but as an array it must have both elements: lengths 0 and 3 fail. In a
  // list, one bad element fails the whole argument, and the message names the argument, not the
  // element's position.
  const std::vector<Case> cases = {
      {"text", kText, R"({"page":"a.md"})", R"("a.md")"},
      {"text", kText, R"({"page":""})", R"("")"},
      {"text", kText, R"({"other":"a.md"})",
       arg_error("page", "command wiki_probe missing required key page")},
      {"text", kText, R"({"page":null})",
       arg_error("page", "invalid type: null, expected a string")},
      {"text", kText, R"({"page":5})",
       arg_error("page", "invalid type: integer `5`, expected a string")},
      {"text", kText, R"({"page":["a.md"]})",
       arg_error("page", "invalid type: sequence, expected a string")},
      {"optional text", kOptionalText, R"({})", "null"},
      {"optional text", kOptionalText, R"({"scope":null})", "null"},
      {"optional text", kOptionalText, R"({"scope":""})", R"("")"},
      {"optional text", kOptionalText, R"({"scope":true})",
       arg_error("scope", "invalid type: boolean `true`, expected a string")},
      {"optional flag", kOptionalFlag, R"({"dryRun":false})", "false"},
      {"optional flag", kOptionalFlag, R"({"dryRun":null})", "null"},
      {"optional flag", kOptionalFlag, R"({"dryRun":"yes"})",
       arg_error("dryRun", R"(invalid type: string "yes", expected a boolean)")},
      {"optional flag", kOptionalFlag, R"({"dryRun":1})",
       arg_error("dryRun", "invalid type: integer `1`, expected a boolean")},
      {"optional count", kOptionalCount, R"({"limit":0})", "0"},
      {"optional count", kOptionalCount, R"({"limit":4294967295})", "4294967295"},
      {"optional count", kOptionalCount, R"({"limit":null})", "null"},
      {"optional count", kOptionalCount, R"({"limit":-1})",
       arg_error("limit", "invalid value: integer `-1`, expected u32")},
      {"optional count", kOptionalCount, R"({"limit":4294967296})",
       arg_error("limit", "invalid value: integer `4294967296`, expected u32")},
      {"optional count", kOptionalCount, R"({"limit":2.5})",
       arg_error("limit", "invalid type: floating point `2.5`, expected u32")},
      {"optional count", kOptionalCount, R"({"limit":2.0})",
       arg_error("limit", "invalid type: floating point `2.0`, expected u32")},
      {"optional count", kOptionalCount, R"({"limit":"3"})",
       arg_error("limit", R"(invalid type: string "3", expected u32)")},
      {"record", kRecord, R"({"op":{"key":"k","extra":1}})", R"({"key":"k","value":null})"},
      {"record", kRecord, R"({"op":["k","v"]})", R"({"key":"k","value":"v"})"},
      {"record", kRecord, R"({"op":{"value":"v"}})", arg_error("op", "missing field `key`")},
      {"record", kRecord, R"({"op":[]})",
       arg_error("op", "invalid length 0, expected struct Filter with 2 elements")},
      {"record", kRecord, R"({"op":["k",null,3]})",
       arg_error("op", "invalid length 3, expected fewer elements in array")},
      {"record", kRecord, R"({"op":5})",
       arg_error("op", "invalid type: integer `5`, expected struct Filter")},
      {"record", kRecord, R"({"op":null})",
       arg_error("op", "invalid type: null, expected struct Filter")},
      {"record", kRecord, R"({})", arg_error("op", "command wiki_probe missing required key op")},
      {"record list", kRecordList, R"({"filters":[]})", "[]"},
      {"record list", kRecordList, R"({"filters":[{"key":"a"},["b","c"]]})",
       R"([{"key":"a","value":null},{"key":"b","value":"c"}])"},
      {"record list", kRecordList, R"({"filters":[{"key":"a"},{}]})",
       arg_error("filters", "missing field `key`")},
      {"record list", kRecordList, R"({"filters":null})",
       arg_error("filters", "invalid type: null, expected a sequence")},
      {"record list", kRecordList, R"({"filters":{"key":"a"}})",
       arg_error("filters", "invalid type: map, expected a sequence")},
      {"byte list", kByteList, R"({"bytes":[0,255]})", "[0,255]"},
      {"byte list", kByteList, R"({"bytes":[1,256]})",
       arg_error("bytes", "invalid value: integer `256`, expected u8")},
      // Arguments that are not an object hold no keys.
      {"text", kText, R"(["a.md"])",
       arg_error("page", "command wiki_probe missing required key page")},
      {"optional text", kOptionalText, R"("x")", "null"},
  };
  for (const Case& c : cases) {
    Result<JsonValue, std::string> arguments = parse_json(c.arguments);
    // Stops the test at a row whose text is not JSON, since there would be no value to build a
    // payload from. A mismatch further down lets the remaining rows run.
    ASSERT_TRUE(arguments.ok()) << c.arguments;
    CallPayload payload{*arguments, false};
    CommandArgs args("wiki_probe", payload);
    EXPECT_EQ(c.read(args), c.shown) << c.kind << " " << c.arguments;
  }
}

// With a bytes payload there are no keys to look up. The optional kinds fail as well here,
// although a key missing from an object gives them null, so a call sent in the wrong form is not
// taken for one without options.
TEST(CommandArgs, EveryKindRefusesABytesPayload) {
  CallPayload payload;
  payload.raw_bytes = true;
  CommandArgs args("wiki_probe", payload);
  // Begins with a space because it is joined directly to the key name.
  const std::string detail = " but the IPC call used a bytes payload";
  EXPECT_EQ(kText(args),
            arg_error("page", "command wiki_probe expected a value for key page" + detail));
  EXPECT_EQ(kOptionalText(args),
            arg_error("scope", "command wiki_probe expected a value for key scope" + detail));
  EXPECT_EQ(kOptionalCount(args),
            arg_error("limit", "command wiki_probe expected a value for key limit" + detail));
  EXPECT_EQ(kRecordList(args),
            arg_error("filters", "command wiki_probe expected a value for key filters" + detail));
}

}  // namespace
}  // namespace wiki
