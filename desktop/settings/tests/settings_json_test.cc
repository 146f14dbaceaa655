/*
 * Pins the exact JSON text that settings are written as, and the values and error texts that come
 * back when JSON is read. A sample record goes through settings_file_bytes, which gives indented
 * text with the API key blanked, and settings_to_json, which gives compact text with the key kept.
 * parse_settings_file reads text back, and whole records are compared by their compact text
 * instead of field by field, so those checks lean on the compact form being right. The last test
 * reads already parsed values with read_json_value, whose errors carry no text position.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/settings/settings_json.h"
#include "wiki_engine/json/codec.h"
#include "wiki_engine/json/reader.h"

namespace wiki {
namespace {

// The texts hold a quote, a backslash and a tab, which JSON must escape, and a non-ASCII letter
// that must come out as it is. 0.2f has no exact binary form: written as a double it would show as
// 0.20000000298023224. The key is filled in so that blanking it is visible.
StandaloneWikiSettings sample() {
  StandaloneWikiSettings s;
  s.wikiRoot = "/home/u/My \"Wiki\"\\ü";
  s.language = "zh";
  s.llm.enabled = true;
  s.llm.baseUrl = "https://example.test/v1";
  s.llm.apiKey = "sk-secret";
  s.llm.model = "m\t1";
  s.llm.temperature = 0.2f;
  return s;
}

TEST(SettingsFileBytes, ArePrettyWithEmptyKeyAndNoFinalLineFeed) {
  EXPECT_EQ(settings_file_bytes(sample()),
            "{\n"
            "  \"wikiRoot\": \"/home/u/My \\\"Wiki\\\"\\\\ü\",\n"
            "  \"language\": \"zh\",\n"
            "  \"llm\": {\n"
            "    \"enabled\": true,\n"
            "    \"baseUrl\": \"https://example.test/v1\",\n"
            "    \"apiKey\": \"\",\n"
            "    \"model\": \"m\\t1\",\n"
            "    \"temperature\": 0.2\n"
            "  }\n"
            "}");
}

// Whole numbers keep their ".0", and NaN, which JSON cannot express as a number, becomes null.
TEST(SettingsFileBytes, WriteTemperatureAsShortestFloat) {
  const std::pair<float, std::string> cases[] = {
      {2.0f, "2.0"}, {0.0f, "0.0"}, {0.2f, "0.2"}, {1.1f, "1.1"}, {NAN, "null"},
  };
  for (const auto& [value, text] : cases) {
    StandaloneWikiSettings s = sample();
    s.llm.temperature = value;
    const std::string bytes = settings_file_bytes(s);
    // Temperature is the last member, so a line feed follows it directly. Searching for name,
    // number and line feed together keeps "2.0" from matching a longer number such as 2.05.
    EXPECT_NE(bytes.find("\"temperature\": " + text + "\n"), std::string::npos) << bytes;
  }
}

TEST(SettingsJson, CompactFormKeepsTheKeyAndOrder) {
  EXPECT_EQ(settings_to_json(sample()),
            "{\"wikiRoot\":\"/home/u/My \\\"Wiki\\\"\\\\ü\",\"language\":\"zh\",\"llm\":{"
            "\"enabled\":true,\"baseUrl\":\"https://example.test/v1\",\"apiKey\":\"sk-secret\","
            "\"model\":\"m\\t1\",\"temperature\":0.2}}");
}

TEST(SettingsJson, FileBytesReadBackToTheRecordWithoutTheKey) {
  Result<StandaloneWikiSettings, std::string> back =
      parse_settings_file(settings_file_bytes(sample()));
  ASSERT_TRUE(back.ok()) << back.error();
  StandaloneWikiSettings expected = sample();
  // The key is the one field lost on the way through the file, so it is cleared here before the
  // two records are compared.
  expected.llm.apiKey = "";
  EXPECT_EQ(settings_to_json(*back), settings_to_json(expected));
}

// A record may be an object or an array whose elements fill the fields in written order, and the
// outer and inner records choose their form independently. Unknown members are skipped, nested
// ones included. The temperatures 1, 1.0 and 1e0 all read as the same float, written back as 1.0.
TEST(SettingsJson, ArrayFormsAndExtraMembersRead) {
  const char* cases[] = {
      R"(["/w","en",[false,"u","k","m",1]])",
      R"(["/w","en",{"enabled":false,"baseUrl":"u","apiKey":"k","model":"m","temperature":1}])",
      R"({"wikiRoot":"/w","language":"en","llm":[false,"u","k","m",1.0]})",
      R"( {"extra":{"x":[1,2]},"wikiRoot":"/w","language":"en",
           "llm":{"enabled":false,"baseUrl":"u","apiKey":"k","model":"m","temperature":1e0,
                  "more":null}} )",
  };
  for (const char* text : cases) {
    Result<StandaloneWikiSettings, std::string> s = parse_settings_file(text);
    ASSERT_TRUE(s.ok()) << text << ": " << s.error();
    EXPECT_EQ(settings_to_json(*s),
              R"({"wikiRoot":"/w","language":"en","llm":{"enabled":false,"baseUrl":"u",)"
              R"("apiKey":"k","model":"m","temperature":1.0}})")
        << text;
  }
}

// 1e39 is above the largest float, about 3.4e38, yet fits a double. Reading it is no error;
// normalize_settings later brings the infinity down to 2.
TEST(SettingsJson, HugeTemperatureReadsAsInfinity) {
  Result<StandaloneWikiSettings, std::string> s =
      parse_settings_file(R"(["/w","en",[false,"u","k","m",1e39]])");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_TRUE(std::isinf(s->llm.temperature));
}

TEST(SettingsJson, FileFaultsFailWithTheReadersTexts) {
  // A null or a number in quotes is not converted, a repeated field is refused instead of the last
  // one winning, and a leading byte order mark is not skipped.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"wikiRoot":"/w","language":"en","llm":{"enabled":false,"baseUrl":"u","apiKey":"k","model":"m"}})",
       "missing field `temperature`"},
      {R"({"wikiRoot":"/w","llm":[false,"u","k","m",1]})", "missing field `language`"},
      {R"({"wikiRoot":"/w","wikiRoot":"/x","language":"en","llm":[false,"u","k","m",1]})",
       "duplicate field `wikiRoot`"},
      {R"({"wikiRoot":null,"language":"en","llm":[false,"u","k","m",1]})",
       "invalid type: null, expected a string"},
      {R"(["/w","en",[1,"u","k","m",1]])", "invalid type: integer `1`, expected a boolean"},
      {R"(["/w","en",[false,"u","k","m","1"]])", "invalid type: string \"1\", expected f32"},
      {R"(["/w","en","llm"])",
       "invalid type: string \"llm\", expected struct StandaloneLlmSettings"},
      {R"("/w")", "invalid type: string \"/w\", expected struct StandaloneWikiSettings"},
      {R"(["/w","en"])",
       "invalid length 2, expected struct StandaloneWikiSettings with 3 elements"},
      {R"(["/w","en",[false,"u"]])",
       "invalid length 2, expected struct StandaloneLlmSettings with 5 elements"},
      {R"(["/w","en",[false,"u","k","m",1],4])", "trailing characters"},
      {R"(["/w","en",[false,"u","k","m",1]] x)", "trailing characters"},
      {"\xEF\xBB\xBF[\"/w\",\"en\",[false,\"u\",\"k\",\"m\",1]]", "expected value"},
  };
  for (const auto& [text, message] : cases) {
    Result<StandaloneWikiSettings, std::string> s = parse_settings_file(text);
    ASSERT_FALSE(s.ok()) << text;
    // rfind with position 0 can match only at the start, so a result of 0 means the error begins
    // with the message. The position after it is checked only for being there.
    EXPECT_EQ(s.error().rfind(message, 0), 0u) << text << "\n  got: " << s.error();
    EXPECT_NE(s.error().find(" at line "), std::string::npos) << s.error();
  }
}

TEST(SettingsJson, CommandArgumentsReadFromGenericValues) {
  // The same text fails in parse_settings_file with "trailing characters". Here the whole array
  // already exists as a value, so the fourth element is reported by length.
  Result<JsonValue, std::string> longer = parse_json(R"(["/w","en",[false,"u","k","m",1],4])");
  ASSERT_TRUE(longer.ok());
  Result<StandaloneWikiSettings, std::string> s = read_json_value<StandaloneWikiSettings>(*longer);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "invalid length 4, expected fewer elements in array");

  Result<JsonValue, std::string> no_llm = parse_json(R"({"wikiRoot":"/w","language":"en"})");
  ASSERT_TRUE(no_llm.ok());
  s = read_json_value<StandaloneWikiSettings>(*no_llm);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "missing field `llm`");

  Result<JsonValue, std::string> llm =
      parse_json(R"({"enabled":true,"baseUrl":"u","apiKey":"k","model":"m","temperature":0.5})");
  ASSERT_TRUE(llm.ok());
  Result<StandaloneLlmSettings, std::string> l = read_json_value<StandaloneLlmSettings>(*llm);
  ASSERT_TRUE(l.ok()) << l.error();
  EXPECT_TRUE(l->enabled);
  // 0.5 is exact in binary, so plain equality holds.
  EXPECT_EQ(l->temperature, 0.5f);
}

}  // namespace
}  // namespace wiki
