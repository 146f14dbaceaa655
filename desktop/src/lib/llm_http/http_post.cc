/*
 * Sends one POST on a fresh curl handle and gathers the reply in memory, calling curl through the
 * table that curl_library() returns. http_post checks the URL, builds the lists, sets the options
 * and blocks in easy_perform, during which on_header and on_body write into one Exchange on its
 * stack. That Exchange shapes the failure report: head_received picks the stage, and too_large
 * replaces curl's message. url_host uses the same URL parser without any transfer.
 */
#include "llm_http/http_post.h"

#include <memory>
#include <string_view>

#include "llm_http/curl_library.h"

namespace wiki {
namespace {

struct Exchange {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  // Set once the header block of a final (not 1xx) reply has ended.
  bool head_received = false;
  bool too_large = false;
  std::string body;
};

// curl passes one whole header line per call, not null-terminated. A blank line closes a block:
// after "100 Continue" the status reads 100, so head_received stays false until the next block
// ends.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    exchange->curl->easy_getinfo(exchange->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) exchange->head_received = true;
  }
  // Any other count would make curl abort the transfer.
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  // Checked before appending, so the body never outgrows the limit; a reply of exactly
  // kMaxReplyBytes still passes.
  if (exchange->body.size() + bytes > kMaxReplyBytes) {
    exchange->too_large = true;
    return 0;  // curl ends the transfer with a write error
  }
  exchange->body.append(data, bytes);
  return bytes;
}

struct HandleCloser {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};

struct ListCloser {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};

HttpFailure failed(HttpFailure::Stage stage, std::string message) {
  return HttpFailure{stage, std::move(message)};
}

// Left to itself curl would guess "http://" for a URL without a scheme.
Result<void, std::string> check_absolute_url(const CurlLibrary& curl, const std::string& url) {
  CURLU* parsed = curl.url();
  if (parsed == nullptr) return failure(std::string("out of memory for the URL"));
  // With no flags the parser supplies no scheme, so "example.com/v1" is an error here.
  const CURLUcode code = curl.url_set(parsed, CURLUPART_URL, url.c_str(), 0);
  curl.url_cleanup(parsed);
  if (code != CURLUE_OK) return failure(std::string("invalid URL: ") + curl.url_strerror(code));
  return {};
}

}  // namespace

Result<HttpReply, HttpFailure> http_post(const HttpPost& post) {
  const CurlLibrary& curl = curl_library();
  if (!curl.load_error.empty())
    return failure(failed(HttpFailure::Stage::kClient, curl.load_error));
  if (Result<void, std::string> checked = check_absolute_url(curl, post.url); !checked.ok()) {
    return failure(failed(HttpFailure::Stage::kRequest, checked.error()));
  }
  std::unique_ptr<CURL, HandleCloser> handle(curl.easy_init(), HandleCloser{&curl});
  if (handle == nullptr) {
    return failure(failed(HttpFailure::Stage::kClient, "curl_easy_init gave no handle"));
  }
  using List = std::unique_ptr<curl_slist, ListCloser>;
  List headers(nullptr, ListCloser{&curl});
  List addresses(nullptr, ListCloser{&curl});
  for (auto [lines, list] :
       {std::pair{&post.headers, &headers}, std::pair{&post.fixed_addresses, &addresses}}) {
    for (const std::string& line : *lines) {
      curl_slist* longer = curl.slist_append(list->get(), line.c_str());
      // A failed append leaves the old list intact and still owned by its List, which frees it on
      // return.
      if (longer == nullptr) {
        return failure(failed(HttpFailure::Stage::kClient, "out of memory for the request"));
      }
      (void)list->release();
      // The append returns the head of the list, usually the pointer already held. Without the
      // release above, reset would free the very list it is about to keep.
      list->reset(longer);
    }
  }

  Exchange exchange;
  exchange.curl = &curl;
  exchange.handle = handle.get();
  CURL* h = handle.get();
  // Stays empty when curl has no details to give; the message then comes from easy_strerror.
  char error_text[CURL_ERROR_SIZE] = {};
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl.easy_setopt(h, CURLOPT_URL, post.url.c_str());
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Timeouts by alarm signal would reach other threads of the process.
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Covers connecting as well as the transfer; curl takes 0 as no limit.
  curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(post.limit.count()));
  curl.easy_setopt(h, CURLOPT_POST, 1L);
  // curl keeps this pointer and makes no copy, so post.body must stay unchanged until easy_perform
  // returns. The explicit size lets a body with null bytes go out whole.
  curl.easy_setopt(h, CURLOPT_POSTFIELDS, post.body.data());
  curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post.body.size()));
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // Each entry answers the name lookup for its host and port, while TLS still checks the
  // certificate against the host in the URL.
  if (addresses != nullptr) curl.easy_setopt(h, CURLOPT_RESOLVE, addresses.get());
  curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl.easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &exchange);

  const CURLcode code = curl.easy_perform(h);
  if (code != CURLE_OK) {
    std::string message = error_text[0] != '\0' ? error_text : curl.easy_strerror(code);
    if (exchange.too_large) {
      message = "reply body larger than " + std::to_string(kMaxReplyBytes >> 20) + " MiB";
    }
    // A time-out before the blank line after the headers is kRequest, one after it kBody.
    const auto stage =
        exchange.head_received ? HttpFailure::Stage::kBody : HttpFailure::Stage::kRequest;
    return failure(failed(stage, std::move(message)));
  }
  // A status such as 404 or 500 also arrives here: it is a reply, not a failure.
  HttpReply reply;
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  const char* content_type = nullptr;
  // The text belongs to the handle, so it is copied before the handle closes.
  curl.easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type);
  if (content_type != nullptr) reply.content_type = content_type;
  reply.body = std::move(exchange.body);
  return reply;
}

UrlHost url_host(const std::string& url) {
  const CurlLibrary& curl = curl_library();
  if (!curl.load_error.empty()) return {};
  CURLU* parsed = curl.url();
  if (parsed == nullptr) return {};
  UrlHost out;
  if (curl.url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    // Null until url_get fills them; curl's free accepts null, so one clean-up serves both
    // outcomes.
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl.url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl.url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      out = UrlHost{scheme, host};
    }
    curl.free(scheme);
    curl.free(host);
  }
  curl.url_cleanup(parsed);
  return out;
}

}  // namespace wiki
