// wiki_app_test_llm through the dispatcher against a stand-in service: the
// edited settings are used as received (not trimmed, not clamped, not
// stored), the fixed request is what is sent, and the model name or the
// client's error text is the answer.
#include "desktop/llm_http/llm_test_command.h"

#include <gtest/gtest.h>

#include <string>

#include "desktop/channel/dispatcher.h"
#include "support/chat_stand_in.h"
#include "wiki_engine/json/reader.h"

namespace wiki {
namespace {

using testing::ChatStandIn;

// Folds both outcomes into one string so that a single comparison covers them. A value is JSON
// text, which is why expected model names carry their quotes, while errors get a prefix that keeps
// them distinct.
std::string shown(const CommandReply& r) { return r.ok() ? r.value() : "error: " + r.error(); }

class LlmTestCommand : public ::testing::Test {
 protected:
  // Waits for the reply before returning, so a test can inspect the service's requests straight
  // afterwards.
  CommandReply test_llm(JsonValue settings) {
    CallPayload payload;
    payload.arguments = JsonValue::object();
    payload.arguments["settings"] = std::move(settings);
    return call_and_wait(dispatcher_, "wiki_app_test_llm", std::move(payload));
  }
  JsonValue working() const {
    return {{"enabled", true},
            {"baseUrl", service_.base_url()},
            {"apiKey", "sk-edited-key-0001"},
            {"model", " model b "},
            {"temperature", 3}};
  }

  ChatStandIn service_;
  Dispatcher dispatcher_{llm_test_command_entries(), process_command_context(), 1};
};

TEST_F(LlmTestCommand, SendsTheFixedRequestWithTheSettingsAsEdited) {
  service_.answer(ChatStandIn::content(R"("{\"ok\":true}")"));
  EXPECT_EQ(shown(test_llm(working())), R"(" model b ")");
  ASSERT_EQ(service_.requests().size(), 1u);
  // The body is compared as exact text, so member order and number format count too: the
  // temperature goes in as 3 and is sent as 3.0. The key does not appear in it.
  EXPECT_EQ(service_.requests()[0].body,
            R"({"messages":[{"content":"Return exactly this JSON: {\"ok\":true}","role":"system"},)"
            R"({"content":"Test the configured provider. Return exactly {\"ok\":true}.",)"
            R"("role":"user"}],"model":" model b ","temperature":3.0})");
  EXPECT_EQ(service_.requests()[0].headers.find("Authorization")->second,
            "Bearer sk-edited-key-0001");
}

// The braced lists of five plain values become JSON arrays, not objects, so those cases pass the
// settings by position: enabled, baseUrl, apiKey, model, temperature. The cases using working()
// pass them by name.
TEST_F(LlmTestCommand, AnswersWithTheModelOrTheErrorText) {
  struct Case {
    const char* what;
    JsonValue settings;
    // Null where no request is expected. The loop uses this both to decide whether to set an
    // answer and to work out the expected request count.
    ChatStandIn::Script script;
    const char* shown;
  } cases[] = {
      {"disabled",
       {false, service_.base_url(), "sk-edited-key-0001", "m", 0.2},
       nullptr,
       R"("local-fallback")"},
      {"a blank base URL",
       {true, "  ", "sk-edited-key-0001", "m", 0.2},
       nullptr,
       R"("local-fallback")"},
      {"a blank model",
       {true, service_.base_url(), "sk-edited-key-0001", "", 0.2},
       nullptr,
       R"("local-fallback")"},
      {"a blank key",
       {true, service_.base_url(), "  ", "m", 0.2},
       nullptr,
       "error: LLM provider is enabled but API key is empty"},
      {"a refusal still counts", working(), ChatStandIn::content(R"("No.")"), R"(" model b ")"},
      {"404", working(), ChatStandIn::reply(404, "no such route", "text/plain"),
       "error: LLM request returned 404 Not Found: no such route"},
  };
  for (Case& c : cases) {
    // The service is shared by the cases and its request list keeps growing, so each case is
    // measured against the count just before it.
    const size_t before = service_.requests().size();
    if (c.script) service_.answer(c.script);
    EXPECT_EQ(shown(test_llm(c.settings)), c.shown) << c.what;
    EXPECT_EQ(service_.requests().size(), before + (c.script ? 1 : 0)) << c.what;
  }
}

TEST_F(LlmTestCommand, SettingsThatDoNotReadAreRefusedBeforeAnythingIsSent) {
  // Starting from complete settings and removing one member leaves the missing field as the sole
  // reason for a refusal.
  JsonValue lacking = working();
  lacking.erase("temperature");
  EXPECT_EQ(shown(test_llm(lacking)),
            "error: invalid args `settings` for command `wiki_app_test_llm`: missing field "
            "`temperature`");
  // No arguments are set at all, so the error names the absent settings key and not a field inside
  // it.
  CallPayload none;
  EXPECT_EQ(shown(call_and_wait(dispatcher_, "wiki_app_test_llm", std::move(none))),
            "error: invalid args `settings` for command `wiki_app_test_llm`: command "
            "wiki_app_test_llm missing required key settings");
  EXPECT_TRUE(service_.requests().empty());
}

}  // namespace
}  // namespace wiki
