/*
 * Answers WebKit scheme requests from a SchemeResponse, an embedded byte range, an open file or a
 * command's reply. The finish functions differ in the stream that carries the body and share
 * finish_with_stream for status, type and headers, all on the calling thread. A command's reply
 * goes through PendingCommand, which gives its request reference to an idle callback, so
 * command_response and finish_request run on the main loop whichever thread answered.
 */
#include "scheme_reply.h"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>

#include "desktop/shell/scheme_uri.h"
#include "wiki_commands/reply.h"

namespace wiki::shell {
namespace {

const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    // Any other status still gets a phrase: 500 is sent as "Error".
    default:
      return "Error";
  }
}

// `head` gives status, type and headers; its body is not used.
void finish_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, std::int64_t length,
                        const SchemeResponse& head) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, head.status, reason_of(head.status));
  if (!head.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, head.content_type.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (head.allow_app_origin) {
    std::string origin(kAppOrigin);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
  }
  if (head.preflight) {
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type");
  }
  if (!head.content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                head.content_security_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Carries the reference taken by PendingCommand and the reply to the main loop; finish_late_answer
// frees both.
struct LateAnswer {
  WebKitURISchemeRequest* request;  // owned reference
  CallReply reply;
};

gboolean finish_late_answer(gpointer data) {
  auto* late = static_cast<LateAnswer*>(data);
  finish_request(late->request, command_response(late->reply));
  g_object_unref(late->request);
  delete late;
  return G_SOURCE_REMOVE;
}

// Takes over the caller's reference to `request` without adding one. g_idle_add may be called from
// any thread and runs the callback on the default main context.
void answer_on_main(WebKitURISchemeRequest* request, CallReply reply) {
  g_idle_add(finish_late_answer, new LateAnswer{request, std::move(reply)});
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  // Copies the body, because the response may be a temporary, as in finish_late_answer, while
  // WebKit reads the stream after this returns.
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  finish_with_stream(request, stream, static_cast<std::int64_t>(response.body.size()), response);
  g_object_unref(stream);
}

void finish_request_with_lasting_bytes(WebKitURISchemeRequest* request, std::string_view bytes,
                                       const SchemeResponse& head) {
  // Only points at the bytes, so memory freed before WebKit has read the stream would be read
  // after its end.
  GBytes* lasting = g_bytes_new_static(bytes.data(), bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(lasting);
  g_bytes_unref(lasting);
  finish_with_stream(request, stream, static_cast<std::int64_t>(bytes.size()), head);
  g_object_unref(stream);
}

void finish_request_with_file(WebKitURISchemeRequest* request, int fd, std::int64_t length,
                              const std::string& content_type) {
  // TRUE lets the stream close `fd` when it is disposed of; the caller must not close it too.
  GInputStream* stream = g_unix_input_stream_new(fd, TRUE);
  SchemeResponse head;
  head.content_type = content_type;
  head.allow_app_origin = true;
  finish_with_stream(request, stream, length, head);
  g_object_unref(stream);
}

SchemeResponse command_response(const CallReply& reply) {
  SchemeResponse response;
  response.allow_app_origin = true;
  response.content_type = "application/json";
  response.status = reply.ok ? 200 : 400;
  response.body = reply.ok ? reply.text : ipc_error_from_text(reply.text);
  return response;
}

std::string_view dropped_call_text() { return "command ended without a reply"; }

PendingCommand::PendingCommand(WebKitURISchemeRequest* request)
    : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

PendingCommand::~PendingCommand() {
  // The exchange hands the pointer to one taker, even when threads race. After answer() has taken
  // it this finds null and posts nothing; otherwise the request, which would stay open in the
  // page, gets the error.
  if (auto* request = request_.exchange(nullptr)) {
    answer_on_main(request, CallReply::error(std::string(dropped_call_text())));
  }
}

void PendingCommand::answer(CallReply reply) {
  if (auto* request = request_.exchange(nullptr)) answer_on_main(request, std::move(reply));
}

}  // namespace wiki::shell
