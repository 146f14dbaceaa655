// wiki_app_test_llm end to end through `diduraziv call` against a stand-in
// service on 127.0.0.1: disabled, blank-key and working settings, nothing
// saved, the stored settings left out of it, and libcurl mapped only once
// a request is sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/call_wiki.h"
#include "support/chat_stand_in.h"
#include "support/llm_config_dir.h"
#include "support/scratch_dir.h"

namespace wiki::testing {
namespace {

namespace fs = std::filesystem;

class LlmTestCall : public CallWiki {
 protected:
  std::string settings_argument(bool enabled, const std::string& key) const {
    return R"({"settings":{"enabled":)" + std::string(enabled ? "true" : "false") +
           R"(,"baseUrl":")" + service_.base_url() + R"(","apiKey":")" + key +
           R"(","model":"served-model","temperature":0.2}})";
  }

  ChatStandIn service_;
  LlmConfigDir config_;
};

TEST_F(LlmTestCall, ReportsTheModelThatAnsweredAndSavesNothing) {
  service_.answer(ChatStandIn::content(R"("{\"ok\":true}")"));
  EXPECT_EQ(ok("wiki_app_test_llm", settings_argument(false, "sk-call-key-0002")),
            R"("local-fallback")");
  EXPECT_TRUE(service_.requests().empty());

  EXPECT_EQ(fails("wiki_app_test_llm", settings_argument(true, " ")),
            "LLM provider is enabled but API key is empty");
  EXPECT_TRUE(service_.requests().empty());

  EXPECT_EQ(ok("wiki_app_test_llm", settings_argument(true, "sk-call-key-0002")),
            R"("served-model")");
  ASSERT_EQ(service_.requests().size(), 1u);
  EXPECT_EQ(service_.requests()[0].headers.find("Authorization")->second,
            "Bearer sk-call-key-0002");
  EXPECT_FALSE(fs::exists(config_.settings_file()));
}

// The edited settings are tested, not the saved ones: saved settings that
// reach a working service neither stand in for disabled ones nor lend
// their key to a blank one.
TEST_F(LlmTestCall, TheSavedSettingsAreNeitherUsedNorChanged) {
  service_.answer(ChatStandIn::content(R"("{\"ok\":true}")"));
  config_.serve_from(service_.base_url(), "sk-saved-key-0005");
  const std::string saved = config_.settings_text();
  EXPECT_EQ(ok("wiki_app_test_llm", settings_argument(false, "")), R"("local-fallback")");
  EXPECT_EQ(fails("wiki_app_test_llm", settings_argument(true, "")),
            "LLM provider is enabled but API key is empty");
  EXPECT_TRUE(service_.requests().empty());
  EXPECT_EQ(config_.settings_text(), saved);
}

TEST_F(LlmTestCall, AFailedTestShowsTheServiceReplyButNotTheKey) {
  service_.answer(
      ChatStandIn::reply(401, R"({"error":"Incorrect API key provided: sk-call-key-0003"})"));
  Finished r = call("wiki_app_test_llm", settings_argument(true, "sk-call-key-0003"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "LLM request returned 401 Unauthorized: "
            "{\"error\":\"Incorrect API key provided: [API key]\"}\n");
  EXPECT_EQ(r.out.find("sk-call-key-0003"), std::string::npos);
}

// The dynamic loader names every library it maps when LD_DEBUG=files.
TEST_F(LlmTestCall, LibcurlIsMappedOnlyWhenARequestIsSent) {
  service_.answer(ChatStandIn::content(R"("{}")"));
  ScopedEnv loader_trace{"LD_DEBUG", "files"};
  Finished plain = call("wiki_root");
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_NE(plain.err.find("file=libc.so.6"), std::string::npos) << "no loader trace";
  EXPECT_EQ(plain.err.find("libcurl"), std::string::npos);

  Finished sending = call("wiki_app_test_llm", settings_argument(true, "sk-call-key-0004"));
  EXPECT_EQ(sending.exit_code, 0);
  EXPECT_NE(sending.err.find("file=libcurl.so.4"), std::string::npos);
}

}  // namespace
}  // namespace wiki::testing
