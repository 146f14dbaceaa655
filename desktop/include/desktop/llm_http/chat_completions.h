// The desktop's language-model provider: a client of an OpenAI-compatible
// chat-completions service, answering through the built-in local fallback
// when no service is configured. The client holds no state; each call
// builds its own HTTP client and releases everything at its end.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/settings/settings.h"
#include "wiki_engine/llm/provider.h"
#include "wiki_engine/util/result.h"

namespace wiki {

struct ChatClientOptions {
  // From the start of sending to the end of the reply body.
  std::chrono::milliseconds limit{std::chrono::seconds(120)};
  // "host:port:address" entries resolved without asking the resolver, so
  // that tests can give a remote-looking name to a local stand-in.
  std::vector<std::string> fixed_addresses;
};

// The base URL trimmed, without trailing "/", then "/chat/completions"
// appended unless it ends with exactly that.
std::string chat_completions_url(std::string_view base_url);

// "standalone-llm-" and the milliseconds since the Unix epoch (0 before it).
std::string llm_completion_id();

// The compact request body: "messages" (system, then user; "content"
// before "role"), "model" as given, "temperature" widened to 64 bits
// (null when not finite).
std::string chat_request_body(const StandaloneLlmSettings& settings, const LlmRequest& request);

// Whether a URL host names this machine: localhost (and names under
// .localhost), 127.0.0.0/8 and ::1. The key sent to any other host over
// plain HTTP crosses the network in the clear, which is logged as a warning.
bool is_loopback_host(std::string_view host);

// Disabled, or a blank base URL or model: the local fallback answers and
// nothing is sent. Otherwise one POST to the service; its reply's
// /choices/0/message/content, trimmed, is the content, the model setting
// as given the model. The API key goes only into the Authorization header
// and never into an error text.
Result<LlmCompletion, std::string> complete_with_settings(const StandaloneLlmSettings& settings,
                                                          const LlmRequest& request,
                                                          const ChatClientOptions& options = {});

// Takes the service settings afresh from `settings` on every call.
class StandaloneLlmProvider : public LlmProvider {
 public:
  explicit StandaloneLlmProvider(std::function<StandaloneLlmSettings()> settings,
                                 ChatClientOptions options = {})
      : settings_(std::move(settings)), options_(options) {}

  Result<LlmCompletion, std::string> complete(LlmRequest request) const override;

 private:
  std::function<StandaloneLlmSettings()> settings_;
  ChatClientOptions options_;
};

}  // namespace wiki
