/*
 * Sends a prompt to a chat-completions service and returns the reply text, or answers locally when
 * no service is configured. complete_with_settings chooses between the local answer, an error and
 * the network. The network path builds the URL and JSON body, posts them, decodes the reply and
 * takes the text of its first choice. Its errors pass through without_key before they reach the
 * caller, so a new error path that may quote the service belongs inside ask_service.
 */
#include "desktop/llm_http/chat_completions.h"

#include <cmath>
#include <cstdint>

#include "desktop/llm_http/local_fallback.h"
#include "desktop/runtime/logging.h"
#include "llm_http/http_body_text.h"
#include "llm_http/http_post.h"
#include "llm_http/http_reason_phrase.h"
#include "wiki_engine/json/reader.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

#include <spdlog/spdlog.h>

namespace wiki {
namespace {

constexpr std::string_view kCompletionsPath = "/chat/completions";

// Shorter keys are local stand-ins ("x", "none"); blanking them in error
// texts would blank ordinary words instead.
constexpr std::size_t kShortestRedactedKey = 8;

bool has_control_character(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// A service may echo the key in its error body; it stays out of the text
// the user interface shows and scripts print.
std::string without_key(std::string text, std::string_view key) {
  // This also covers an empty key, which find would match at every position.
  if (key.size() < kShortestRedactedKey) return text;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    text.replace(at, key.size(), "[API key]");
  }
  return text;
}

void warn_if_key_leaves_in_clear(const std::string& url) {
  const UrlHost target = url_host(url);
  // The scheme is lower-cased first, so "HTTP" warns too. Traffic to a loopback host stays on this
  // machine and needs no warning. The request is sent in either case.
  if (lower_unicode(target.scheme) != "http" || is_loopback_host(target.host)) return;
  target_logger(kDesktopLogTarget)
      ->warn(
          "LLM service {} is reached over plain http: the API key crosses the network "
          "unencrypted",
          target.host);
}

// The reply text at /choices/0/message/content, when it is a string.
const JsonValue* reply_content(const JsonValue& reply) {
  // Each level is checked for its type before it is entered, so a reply of another shape gives
  // null instead of an exception from the JSON library. The pointer leads into reply and is valid
  // only as long as reply is.
  if (!reply.is_object()) return nullptr;
  auto choices = reply.find("choices");
  if (choices == reply.end() || !choices->is_array() || choices->empty()) return nullptr;
  const JsonValue& first = (*choices)[0];
  if (!first.is_object()) return nullptr;
  auto message = first.find("message");
  if (message == first.end() || !message->is_object()) return nullptr;
  auto content = message->find("content");
  if (content == message->end() || !content->is_string()) return nullptr;
  return &*content;
}

// Expects a key that is already trimmed and not empty. The errors may still contain the key; the
// caller removes it.
Result<LlmCompletion, std::string> ask_service(const StandaloneLlmSettings& settings,
                                               const LlmRequest& request, std::string_view key,
                                               const ChatClientOptions& options) {
  // The key goes into a header line as it is, and a line break inside it would start a second
  // header.
  if (has_control_character(key)) {
    return failure(std::string("LLM request failed: the API key holds a control character"));
  }
  HttpPost post;
  post.url = chat_completions_url(settings.baseUrl);
  post.headers = {"Authorization: Bearer " + std::string(key), "Content-Type: application/json",
                  // Without this curl waits for a "100 Continue" on larger bodies.
                  "Expect:"};
  post.body = chat_request_body(settings, request);
  post.limit = options.limit;
  post.fixed_addresses = options.fixed_addresses;
  warn_if_key_leaves_in_clear(post.url);

  Result<HttpReply, HttpFailure> sent = http_post(post);
  // The stage tells how far the request got, and only the opening words of the message depend on
  // it.
  if (!sent.ok()) {
    const HttpFailure& failed = sent.error();
    switch (failed.stage) {
      case HttpFailure::Stage::kClient:
        return failure("failed to create HTTP client: " + failed.message);
      case HttpFailure::Stage::kRequest:
        return failure("LLM request failed: " + failed.message);
      case HttpFailure::Stage::kBody:
        return failure("failed to read LLM response: " + failed.message);
    }
  }
  const HttpReply& reply = sent.value();
  // Decoded before the status is checked, because the error for a status outside 200 to 299 quotes
  // the body as well.
  const std::string text = http_body_text(reply.body, reply.content_type);
  if (reply.status < 200 || reply.status > 299) {
    return failure("LLM request returned " + std::to_string(reply.status) + " " +
                   std::string(http_reason_phrase(reply.status)) + ": " + text);
  }
  Result<JsonValue, std::string> parsed = parse_json(text);
  if (!parsed.ok()) return failure("invalid LLM JSON response: " + parsed.error());
  const JsonValue* content = reply_content(parsed.value());
  const std::string_view trimmed =
      content != nullptr ? trim_unicode(content->get_ref<const std::string&>()) : "";
  // Missing content, content that is not a string and content of nothing but white space all end
  // here, so a completion never carries empty text.
  if (trimmed.empty()) {
    return failure(std::string("LLM response did not include choices[0].message.content"));
  }
  return LlmCompletion{std::string(trimmed), llm_completion_id(), settings.model};
}

}  // namespace

std::string chat_completions_url(std::string_view base_url) {
  // Accepts a base URL as well as a full endpoint. A path of "/v1//" loses its slashes and becomes
  // "/v1/chat/completions"; one that already ends in "/chat/completions" is kept, so the suffix is
  // not added twice.
  std::string_view url = trim_unicode(base_url);
  while (url.ends_with('/')) url.remove_suffix(1);
  if (url.ends_with(kCompletionsPath)) return std::string(url);
  return std::string(url) + std::string(kCompletionsPath);
}

std::string llm_completion_id() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before 1970 gives 0 rather than a huge unsigned number. Two completions within the
  // same millisecond get the same id.
  return "standalone-llm-" + std::to_string(millis > 0 ? static_cast<uint64_t>(millis) : 0);
}

std::string chat_request_body(const StandaloneLlmSettings& settings, const LlmRequest& request) {
  JsonValue system = JsonValue::object();
  system["content"] = request.system_prompt;
  system["role"] = "system";
  JsonValue user = JsonValue::object();
  user["content"] = request.user_prompt;
  user["role"] = "user";
  JsonValue body = JsonValue::object();
  body["messages"] = JsonValue::array();
  body["messages"].push_back(std::move(system));
  body["messages"].push_back(std::move(user));
  body["model"] = settings.model;
  const double temperature = static_cast<double>(settings.temperature);
  // JSON has no form for infinity or NaN, so such a temperature is sent as null.
  body["temperature"] = std::isfinite(temperature) ? JsonValue(temperature) : JsonValue();
  return to_json_text(body);
}

// Decides by the text of the host alone, without a name lookup. Other spellings of the IPv6
// loopback address than the two below count as remote.
bool is_loopback_host(std::string_view host) {
  const std::string name = lower_unicode(host);
  if (name == "localhost" || name.ends_with(".localhost")) return true;
  if (name == "[::1]" || name == "::1") return true;
  // 127.0.0.0/8 in dotted form: four decimal parts, the first 127.
  if (!name.starts_with("127.")) return false;
  int parts = 2;  // "127" and the one being read
  int digits = 0;
  int value = 0;
  for (const char c : std::string_view(name).substr(4)) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      // Stopping after three digits also keeps value at 999 or less, so a long run of digits
      // cannot overflow it.
      if (++digits > 3 || value > 255) return false;
    } else {
      return false;
    }
  }
  // The digit check refuses a trailing dot: "127.0.0." reaches four parts, but the last one is
  // empty.
  return parts == 4 && digits > 0;
}

Result<LlmCompletion, std::string> complete_with_settings(const StandaloneLlmSettings& settings,
                                                          const LlmRequest& request,
                                                          const ChatClientOptions& options) {
  // A service that is switched off or lacks a URL or model is answered locally. One that is set up
  // but has no key is an error instead, so the user learns of the missing key.
  if (!settings.enabled || trim_unicode(settings.baseUrl).empty() ||
      trim_unicode(settings.model).empty()) {
    return local_fallback_completion(request.kind, request.user_prompt);
  }
  const std::string_view key = trim_unicode(settings.apiKey);
  if (key.empty()) return failure(std::string("LLM provider is enabled but API key is empty"));
  Result<LlmCompletion, std::string> answered = ask_service(settings, request, key, options);
  // The same trimmed key that was sent is removed here; an untrimmed one might not match what the
  // service echoes.
  if (!answered.ok()) return failure(without_key(std::move(answered).error(), key));
  return answered;
}

Result<LlmCompletion, std::string> StandaloneLlmProvider::complete(LlmRequest request) const {
  // settings_ is called for each request, so nothing here holds on to earlier settings.
  return complete_with_settings(settings_(), request, options_);
}

}  // namespace wiki
