// wiki_app_save_settings through `diduraziv call` with no Secret Service to
// reach: the settings are saved, the answer says the key was not stored,
// and the key stays out of the settings file.
#include <gtest/gtest.h>

#include <string>

#include "support/call_wiki.h"
#include "support/llm_config_dir.h"
#include "support/scratch_dir.h"

namespace wiki::testing {
namespace {

class SettingsSaveCall : public CallWiki {
 protected:
  LlmConfigDir config_;
  // No session bus and no display: the keyring cannot be reached or started.
  ScopedEnv bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
  ScopedEnv display_{"DISPLAY", nullptr};
  ScopedEnv wayland_{"WAYLAND_DISPLAY", nullptr};
};

TEST_F(SettingsSaveCall, UnreachableKeyringKeepsTheOtherSettings) {
  const std::string wiki = (root_.path() / "saved-wiki").string();
  const std::string argument =
      R"({"settings":{"wikiRoot":")" + wiki +
      R"(","language":"zh","llm":{"enabled":true,"baseUrl":"http://127.0.0.1:9/v1",)"
      R"("apiKey":"sk-unstorable-0001","model":"kept-model","temperature":0.5}}})";

  const std::string reply = ok("wiki_app_save_settings", argument);
  EXPECT_NE(reply.find(R"("apiKeyNotStored":"The API key was not stored in the system keyring )"
                       R"((failed to store API key: )"),
            std::string::npos)
      << reply;
  EXPECT_NE(reply.find(R"("model":"kept-model")"), std::string::npos) << reply;

  const std::string file = config_.settings_text();
  EXPECT_NE(file.find("\"language\": \"zh\""), std::string::npos) << file;
  EXPECT_NE(file.find("\"model\": \"kept-model\""), std::string::npos) << file;
  EXPECT_NE(file.find("\"apiKey\": \"\""), std::string::npos) << file;
  EXPECT_EQ(file.find("sk-unstorable"), std::string::npos) << file;
}

}  // namespace
}  // namespace wiki::testing
