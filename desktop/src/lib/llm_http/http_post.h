// One HTTP POST through libcurl, as the chat client sends it: TLS peers
// always verified, HTTP and HTTPS only, redirects never followed, one limit
// on the whole exchange, nothing reused between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "wiki_engine/util/result.h"

namespace wiki {

struct HttpPost {
  std::string url;
  std::vector<std::string> headers;  // "Name: value" lines, sent as given
  std::string body;
  // From the start of sending to the last byte of the reply body.
  std::chrono::milliseconds limit{120000};
  std::vector<std::string> fixed_addresses;  // "host:port:address"
};

struct HttpReply {
  long status = 0;
  std::string content_type;  // the Content-Type header, empty without one
  std::string body;          // the raw bytes
};

struct HttpFailure {
  enum class Stage {
    kClient,   // no client could be made
    kRequest,  // not sent, or no reply head in time
    kBody,     // the head came, the body did not come whole
  };
  Stage stage;
  std::string message;  // the client's description; never holds a header
};

// Replies above this size are refused while they arrive: the whole body is
// held in memory.
inline constexpr std::size_t kMaxReplyBytes = 64u << 20;

Result<HttpReply, HttpFailure> http_post(const HttpPost& post);

// The scheme and host of an absolute URL, lower-cased by the URL parser
// (IPv6 hosts in brackets); empty texts when the URL does not parse.
struct UrlHost {
  std::string scheme;
  std::string host;
};
UrlHost url_host(const std::string& url);

}  // namespace wiki
