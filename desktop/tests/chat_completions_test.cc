// The chat-completions client against a stand-in service on 127.0.0.1:
// what it sends (URL, headers, the exact body), how each kind of reply
// becomes a completion or an error text, the limit on the whole exchange,
// and when the local fallback answers without sending anything.
#include "desktop/llm_http/chat_completions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>

#include "desktop/runtime/logging.h"
#include "support/chat_stand_in.h"
#include "wiki_engine/json/reader.h"

namespace wiki {
namespace {

using namespace std::chrono_literals;
using testing::ChatStandIn;

// The tests share this one key, so searching for its text in headers, bodies, errors and logs
// shows where it went.
constexpr const char* kKey = "sk-test-0123456789abcdef";

// Puts success and failure into one prefixed line, so a table can expect either. The completion's
// id and model are left out and need checks of their own.
std::string shown(const Result<LlmCompletion, std::string>& r) {
  return r.ok() ? "content: " + r.value().content : "error: " + r.error();
}

// The user prompt holds quotes and a dash outside ASCII: the body must escape the quotes and keep
// the dash as it is.
LlmRequest sample_request() {
  return LlmRequest{"You are a planner.", "Plan the \"notes\" — please.", LlmTaskKind::Maintenance};
}

// The path is appended unless the base already ends with it in exactly this case, so
// /Chat/Completions gets a second path. Trimming also removes the ideographic space U+3000, and
// trailing slashes go before the ending is compared.
TEST(ChatCompletionsUrl, TrimsDropsTrailingSlashesAndAppendsThePathOnce) {
  struct Case {
    const char* base;
    const char* url;
  } cases[] = {
      {"https://api.example.test/v1", "https://api.example.test/v1/chat/completions"},
      {"https://api.example.test/v1///", "https://api.example.test/v1/chat/completions"},
      {"https://api.example.test/v1/chat/completions/",
       "https://api.example.test/v1/chat/completions"},
      {"https://api.example.test/v1/Chat/Completions",
       "https://api.example.test/v1/Chat/Completions/chat/completions"},
      {" \u3000http://127.0.0.1:8080\t", "http://127.0.0.1:8080/chat/completions"},
      {"", "/chat/completions"},
  };
  for (const Case& c : cases) EXPECT_EQ(chat_completions_url(c.base), c.url) << c.base;
}

// The float 0.2f is not exactly 0.2; widened to a double it is written as 0.20000000298023224. The
// model name keeps its outer spaces in the body.
TEST(ChatRequestBody, KeysInByteOrderMessagesContentBeforeRoleTemperatureWidened) {
  StandaloneLlmSettings settings;
  settings.model = " model a ";
  settings.temperature = 0.2f;
  EXPECT_EQ(chat_request_body(settings, sample_request()),
            R"({"messages":[{"content":"You are a planner.","role":"system"},)"
            R"({"content":"Plan the \"notes\" — please.","role":"user"}],)"
            R"("model":" model a ","temperature":0.20000000298023224})");

  // JSON has no form for NaN or infinity, so null is written. Whole numbers keep their ".0", and
  // 3.0 goes out without being cut to a smaller value.
  struct Case {
    float temperature;
    const char* written;
  } temperatures[] = {
      {0.0f, "0.0"},
      {1.0f, "1.0"},
      {2.0f, "2.0"},
      {3.0f, "3.0"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const Case& c : temperatures) {
    settings.temperature = c.temperature;
    // Temperature is the last key in byte order, so comparing the end of the body is enough.
    const std::string body = chat_request_body(settings, sample_request());
    EXPECT_TRUE(body.ends_with(std::string("\"temperature\":") + c.written + "}")) << body;
  }
}

TEST(LoopbackHost, OnlyThisMachineCounts) {
  for (const char* host :
       {"localhost", "LOCALHOST", "api.localhost", "127.0.0.1", "127.1.2.255", "[::1]", "::1"}) {
    EXPECT_TRUE(is_loopback_host(host)) << host;
  }
  for (const char* host : {"", "example.com", "localhost.example.com", "127.0.0.1.example.com",
                           "128.0.0.1", "127.0.0", "127.0.0.256", "10.0.0.1", "[::2]", "0.0.0.0"}) {
    EXPECT_FALSE(is_loopback_host(host)) << host;
  }
}

// Gives each test its own service and settings that reach it; a test changes one setting to leave
// the working path.
class ChatClient : public ::testing::Test {
 protected:
  StandaloneLlmSettings working() const {
    StandaloneLlmSettings s;
    s.enabled = true;
    s.baseUrl = service_.base_url();
    // The spaces around the key are there to be trimmed: the header and the blanking of error
    // texts must both use the bare key.
    s.apiKey = std::string(" ") + kKey + " ";
    s.model = "model-a";
    s.temperature = 0.5f;
    return s;
  }
  Result<LlmCompletion, std::string> complete(const StandaloneLlmSettings& s,
                                              ChatClientOptions options = {}) {
    return complete_with_settings(s, sample_request(), options);
  }

  ChatStandIn service_;
};

TEST_F(ChatClient, SendsOnePostWithTheKeyOnlyInTheAuthorizationHeader) {
  // The argument is the raw JSON of the content value. Decoded, it is two spaces, {"ok":true} and
  // a newline, and the completion must hold only the middle part.
  service_.answer(ChatStandIn::content(R"("  {\"ok\":true}\n")"));
  const StandaloneLlmSettings settings = working();
  Result<LlmCompletion, std::string> r = complete(settings);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().content, R"({"ok":true})");
  EXPECT_EQ(r.value().model, "model-a");
  ASSERT_TRUE(r.value().id.has_value());
  EXPECT_TRUE(r.value().id->starts_with("standalone-llm-")) << *r.value().id;

  const std::vector<ChatStandIn::Seen> seen = service_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/v1/chat/completions");
  EXPECT_EQ(seen[0].body, chat_request_body(settings, sample_request()));
  // Counting every header that holds the key shows that it is sent once and under no second name;
  // the body is searched separately below.
  int key_headers = 0;
  for (const auto& [name, value] : seen[0].headers) {
    if (value.find(kKey) == std::string::npos) continue;
    ++key_headers;
    EXPECT_EQ(name, "Authorization");
    EXPECT_EQ(value, std::string("Bearer ") + kKey);
  }
  EXPECT_EQ(key_headers, 1);
  EXPECT_EQ(seen[0].headers.find("Content-Type")->second, "application/json");
  EXPECT_EQ(seen[0].body.find(kKey), std::string::npos);
  // An Expect header would ask the server for an interim reply before the body is sent.
  EXPECT_EQ(seen[0].headers.count("Expect"), 0u);
}

// A status such as 401 or 500 is reported with its phrase and body, even when the body is empty. A
// 200 reply goes on to JSON parsing, and a missing, null, blank or non-string content then gives
// one shared message. Content that is plain prose still succeeds, because its meaning is not
// judged here.
TEST_F(ChatClient, EachKindOfReplyGivesItsErrorText) {
  const std::string html = "<html><body>Bad gateway</body></html>";
  struct Case {
    const char* what;
    ChatStandIn::Script script;
    // The HTML case takes its expected ending from parse_json itself, so the row follows the
    // parser's wording.
    std::string shown;
  } cases[] = {
      {"401 with a JSON error body",
       ChatStandIn::reply(401, R"({"error":{"message":"Invalid key","type":"auth"}})"),
       R"(error: LLM request returned 401 Unauthorized: {"error":{"message":"Invalid key","type":"auth"}})"},
      {"500 with a plain body", ChatStandIn::reply(500, "upstream down", "text/plain"),
       "error: LLM request returned 500 Internal Server Error: upstream down"},
      {"404 with an empty body", ChatStandIn::reply(404, "", "text/plain"),
       "error: LLM request returned 404 Not Found: "},
      {"a status without a phrase", ChatStandIn::reply(599, "?", "text/plain"),
       "error: LLM request returned 599 <unknown status code>: ?"},
      {"200 with an HTML page", ChatStandIn::reply(200, html, "text/html"),
       "error: invalid LLM JSON response: " + parse_json(html).error()},
      {"an empty choices list", ChatStandIn::reply(200, R"({"choices":[]})"),
       "error: LLM response did not include choices[0].message.content"},
      {"a null content", ChatStandIn::content("null"),
       "error: LLM response did not include choices[0].message.content"},
      {"a blank content", ChatStandIn::content(R"(" \n\t ")"),
       "error: LLM response did not include choices[0].message.content"},
      {"a number as content", ChatStandIn::content("42"),
       "error: LLM response did not include choices[0].message.content"},
      {"no message", ChatStandIn::reply(200, R"({"choices":[{"text":"{}"}]})"),
       "error: LLM response did not include choices[0].message.content"},
      {"a JSON array", ChatStandIn::reply(200, "[1,2]"),
       "error: LLM response did not include choices[0].message.content"},
      {"a refusal text", ChatStandIn::content(R"("I cannot do that.")"),
       "content: I cannot do that."},
  };
  for (Case& c : cases) {
    service_.answer(c.script);
    EXPECT_EQ(shown(complete(working())), c.shown) << c.what;
  }
}

// Location points back at the same service, so a followed redirect would show up as a second
// request.
TEST_F(ChatClient, ARedirectIsAnsweredNotFollowed) {
  service_.answer([](httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", "/v1/elsewhere");
    response.set_content("moved", "text/plain");
  });
  EXPECT_EQ(shown(complete(working())), "error: LLM request returned 302 Found: moved");
  ASSERT_EQ(service_.requests().size(), 1u);
  EXPECT_EQ(service_.requests()[0].path, "/v1/chat/completions");
}

// The service repeats the trimmed key, so a search for the padded setting would miss it. Only the
// key is replaced; the rest of the service's message stays readable.
TEST_F(ChatClient, AnEchoedKeyIsBlankedInTheErrorText) {
  service_.answer(ChatStandIn::reply(
      401, std::string(R"({"error":"Incorrect API key provided: )") + kKey + R"("})"));
  const std::string text = shown(complete(working()));
  EXPECT_EQ(text, R"(error: LLM request returned 401 Unauthorized: )"
                  R"({"error":"Incorrect API key provided: [API key]"})");
}

// The 300 ms limit is far below the 5 s delay, so both exchanges must end by the limit. The error
// text tells which half was late: the request as a whole, or the reading of the body after the
// head had come.
TEST_F(ChatClient, TheLimitCoversTheHeadAndTheBody) {
  ChatClientOptions short_limit;
  short_limit.limit = 300ms;
  service_.answer(service_.delayed(5s, ChatStandIn::content(R"("late")")));
  // The message after << is evaluated only on failure, so a passing run makes this exchange once.
  EXPECT_TRUE(shown(complete(working(), short_limit)).starts_with("error: LLM request failed: "))
      << shown(complete(working(), short_limit));

  service_.answer(service_.delayed(5s, nullptr, /*head_first=*/true));
  const std::string body_late = shown(complete(working(), short_limit));
  EXPECT_TRUE(body_late.starts_with("error: failed to read LLM response: ")) << body_late;
}

// The bases have a wrong scheme, no scheme, no URL form at all or no host. They share one error
// prefix, and the key must not appear in the text.
TEST_F(ChatClient, UrlsThatAreNotAbsoluteHttpFailAsRequests) {
  for (const char* base : {"ftp://127.0.0.1:1/v1", "127.0.0.1/v1", "not a url", "http://"}) {
    StandaloneLlmSettings settings = working();
    settings.baseUrl = base;
    const std::string text = shown(complete(settings));
    EXPECT_TRUE(text.starts_with("error: LLM request failed: ")) << base << ": " << text;
    EXPECT_EQ(text.find(kKey), std::string::npos);
  }
  EXPECT_TRUE(service_.requests().empty());
}

// The line break sits inside the key, where trimming cannot remove it. In a header it would end
// the Authorization line and start a new header, so the key is refused whole.
TEST_F(ChatClient, AKeyWithALineBreakIsRefusedBeforeSending) {
  StandaloneLlmSettings settings = working();
  settings.apiKey = "sk-abc\r\nX-Injected: 1";
  EXPECT_EQ(shown(complete(settings)),
            "error: LLM request failed: the API key holds a control character");
  EXPECT_TRUE(service_.requests().empty());
}

// The last case fixes the order of the checks: with model and key both blank, the blank model wins
// and gives the fallback, not the empty key error.
TEST_F(ChatClient, TheLocalFallbackAnswersWhenNoServiceIsConfigured) {
  struct Case {
    const char* what;
    bool enabled;
    std::string base_url;
    std::string model;
    std::string key;
  } cases[] = {
      {"disabled with a full configuration", false, service_.base_url(), "model-a", kKey},
      {"a blank base URL", true, " \t", "model-a", kKey},
      {"a blank model before a blank key", true, service_.base_url(), "\u3000", ""},
  };
  for (const Case& c : cases) {
    // The settings take the key before the model, while the rows above list the model first.
    StandaloneLlmSettings settings{c.enabled, c.base_url, c.key, c.model, 0.2f};
    Result<LlmCompletion, std::string> r = complete(settings);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    EXPECT_EQ(r.value().id, "standalone-local-fallback") << c.what;
    EXPECT_EQ(r.value().model, "local-fallback") << c.what;
  }
  EXPECT_TRUE(service_.requests().empty());
}

// The no-break space U+00A0 counts as blank. With the service enabled and its URL and model set,
// an empty key is an error and does not lead to the fallback.
TEST_F(ChatClient, ABlankKeyOfAConfiguredServiceIsAnError) {
  StandaloneLlmSettings settings = working();
  settings.apiKey = " \u00a0 ";
  EXPECT_EQ(shown(complete(settings)), "error: LLM provider is enabled but API key is empty");
  EXPECT_TRUE(service_.requests().empty());
}

TEST_F(ChatClient, PlainHttpToAnotherHostIsWarnedAboutWithoutTheKey) {
  std::ostringstream log;
  // Trace is the lowest level, so the empty log expected below means that nothing was logged at
  // any level.
  install_logging(
      {std::make_shared<spdlog::sinks::ostream_sink_mt>(log), false, spdlog::level::trace});
  // The loggers outlive this test; they must not keep writing into `log`.
  struct Unhook {
    // Runs on an early return from a failed ASSERT as well, and before `log` is destroyed, because
    // unhook is declared after it.
    ~Unhook() {
      install_logging(
          {std::make_shared<spdlog::sinks::null_sink_mt>(), false, spdlog::level::trace});
    }
  } unhook;
  service_.answer(ChatStandIn::content(R"("{}")"));
  std::string port = service_.base_url().substr(std::string("http://127.0.0.1:").size());
  port = port.substr(0, port.find('/'));

  StandaloneLlmSettings local = working();
  local.baseUrl = "http://localhost:" + port;
  ASSERT_TRUE(complete(local).ok()) << local.baseUrl;
  ASSERT_TRUE(complete(working()).ok());
  EXPECT_EQ(log.str(), "");

  // A remote-looking name that this test alone resolves to the stand-in.
  StandaloneLlmSettings remote = working();
  remote.baseUrl = "http://models.example.net:" + port + "/v1";
  ChatClientOptions options;
  // The entry reads host:port:address, and its port has to be the one in the URL.
  options.fixed_addresses = {"models.example.net:" + port + ":127.0.0.1"};
  EXPECT_EQ(shown(complete(remote, options)), "content: {}");
  EXPECT_NE(log.str().find("WARN diduraziv_desktop_lib: LLM service models.example.net is reached "
                           "over plain http"),
            std::string::npos)
      << log.str();
  EXPECT_EQ(log.str().find(kKey), std::string::npos);
  // Two local calls and the remote one: the warning does not hold back the request.
  EXPECT_EQ(service_.requests().size(), 3u);
}

// The provider keeps a function, not a copy of the settings, so assigning to `current` takes
// effect on the next call. The single request seen at the end belongs to the second call, as the
// first used the fallback.
TEST_F(ChatClient, TheProviderTakesTheSettingsAfreshOnEveryCall) {
  service_.answer(ChatStandIn::content(R"("{\"from\":\"service\"}")"));
  StandaloneLlmSettings current;  // disabled
  StandaloneLlmProvider provider([&current] { return current; });
  EXPECT_EQ(provider.complete(sample_request()).value().model, "local-fallback");
  current = working();
  Result<LlmCompletion, std::string> r = provider.complete(sample_request());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().content, R"({"from":"service"})");
  EXPECT_EQ(service_.requests().size(), 1u);
}

}  // namespace
}  // namespace wiki
