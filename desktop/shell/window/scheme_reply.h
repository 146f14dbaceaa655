// Answers to scheme requests. A request may be answered from any thread: the
// answer is carried to the main loop, where WebKit wants it.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>
#include <string_view>

#include "desktop/shell/call.h"

namespace wiki::shell {

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  // Added to every answer of the command and asset schemes.
  bool allow_app_origin = false;
  // The answer to a CORS preflight: which methods and headers may follow.
  bool preflight = false;
  std::string content_security_policy;
};

// Finishes `request` on the calling (main) thread.
void finish_request(WebKitURISchemeRequest* request, const SchemeResponse& response);
// Same with `bytes` that outlive the request (embedded files), not copied;
// `head` gives status, type and headers, its body is not used.
void finish_request_with_lasting_bytes(WebKitURISchemeRequest* request, std::string_view bytes,
                                       const SchemeResponse& head);
// Same with a file stream (takes `fd`).
void finish_request_with_file(WebKitURISchemeRequest* request, int fd, std::int64_t length,
                              const std::string& content_type);

// A command call's reply as the command scheme answers it: 200 and the JSON
// result, or 400 and the message as a JSON string.
SchemeResponse command_response(const CallReply& reply);

// Holds one request until its command answers; the first answer wins, and a
// call dropped without an answer is answered with an error.
class PendingCommand {
 public:
  explicit PendingCommand(WebKitURISchemeRequest* request);  // takes a reference
  ~PendingCommand();
  PendingCommand(const PendingCommand&) = delete;
  PendingCommand& operator=(const PendingCommand&) = delete;

  void answer(CallReply reply);

 private:
  std::atomic<WebKitURISchemeRequest*> request_;
};

// "command ended without a reply"
std::string_view dropped_call_text();

}  // namespace wiki::shell
