/*
 * Serves the three custom schemes that the page uses to reach the shell. The application scheme
 * delivers embedded pages and scripts with the security policy, the ipc scheme turns a POST into a
 * command, and the asset scheme reads files from disk within the allowed scope. Commands go to the
 * built-ins or to the configured dispatcher, and their reply may finish the request long after the
 * handler has returned. The handlers share one ShellState, passed as a raw pointer at
 * registration.
 */
#include "scheme_handlers.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <spdlog/spdlog.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <string>

#include "builtin_commands.h"
#include "desktop/shell/app_config.h"
#include "desktop/shell/capabilities.h"
#include "desktop/shell/decoded_assets.h"
#include "desktop/shell/scheme_uri.h"
#include "desktop/shell/security_policy.h"
#include "scheme_reply.h"

namespace wiki::shell {
namespace {

std::string request_uri(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  return uri != nullptr ? uri : "";
}

// Only the window's own view, showing one of the application's pages, and
// (when the request names one) the application's origin.
bool from_app_page(const ShellState& s, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (view == nullptr || view != s.view) return false;
  const char* page = webkit_web_view_get_uri(view);
  if (page == nullptr || !is_app_origin_uri(page)) return false;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  // A request without an Origin header is judged by the view and its page address alone.
  return origin == nullptr || std::string_view(origin) == kAppOrigin;
}

// One read may return less than the buffer holds, so reading goes on until 0 at the end or a
// negative value on failure. No stream means an empty body, which dispatch() treats as a call
// without arguments.
std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char buffer[64 * 1024];
  for (;;) {
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buffer, static_cast<std::size_t>(n));
  }
  g_object_unref(stream);
  return body;
}

// Builds the same response as a failed command, so the page reads the message in the same way,
// then replaces the status.
void finish_error(WebKitURISchemeRequest* request, int status, const std::string& message) {
  SchemeResponse response = command_response(CallReply::error(message));
  response.status = status;
  finish_request(request, response);
}

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& s = *static_cast<ShellState*>(data);
  SchemeResponse response;
  // Set before the first exit, so the 404 and 500 answers carry the policy as well.
  response.content_security_policy = content_security_policy();
  auto path = app_asset_path_from_uri(request_uri(request));
  std::optional<Asset> asset;
  if (path && s.config.assets) asset = s.config.assets(*path);
  if (!asset) {
    response.status = 404;
    return finish_request(request, response);
  }
  // The custom scheme's answer reaches the page as it is given, with no
  // content decoding on the way: stored Brotli is handed on decoded.
  std::optional<std::string_view> bytes = asset->bytes;
  if (asset->brotli) bytes = decoded_asset(asset->bytes);
  if (!bytes) {
    spdlog::error(undecodable_asset_text(*path));
    response.status = 500;
    return finish_request(request, response);
  }
  response.content_type = std::move(asset->mime_type);
  finish_request_with_lasting_bytes(request, *bytes, response);
}

void dispatch(ShellState& s, WebKitURISchemeRequest* request, const std::string& command,
              std::string body) {
  // std::function needs a copyable callable, so the pending request is held by shared_ptr. Copies
  // of the reply share it, and it lives until the last copy is gone, possibly on another thread.
  auto pending = std::make_shared<PendingCommand>(request);
  auto reply = [pending](CallReply r) { pending->answer(std::move(r)); };
  // A call without a body is a call without arguments.
  if (body.empty()) body = "{}";
  if (is_builtin_command(command)) {
    // The only view is the window `main`'s, and from_app_page held.
    if (!builtin_permitted(command, kMainWindow.label, true)) {
      // Permission is settled before the arguments are parsed: a refused command gets this text
      // even when its body is broken.
      return reply(CallReply::error(acl_refusal_text(command)));
    }
    auto args = nlohmann::json::parse(body, nullptr, false);
    if (args.is_discarded()) return reply(CallReply::error("invalid command arguments"));
    return run_builtin_command(s, command, args, std::move(reply));
  }
  if (!s.config.dispatcher) {
    return reply(CallReply::error(fmt::format("Command {} not found", command)));
  }
  try {
    // The reply is copied, not moved, because the catch below still needs it. The dispatcher
    // receives the body unparsed.
    s.config.dispatcher(Call{command, std::move(body), reply});
  } catch (const std::exception& e) {
    // An exception must not unwind into the WebKit code that called the handler, so it becomes an
    // error for the page.
    reply(CallReply::error(e.what()));
  }
}

// The checks run in a fixed order: preflight 204, unreadable address 404, foreign page 403, wrong
// method 405. The body is read after all have passed.
void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& s = *static_cast<ShellState*>(data);
  const std::string uri = request_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  std::string_view verb = method != nullptr ? method : "";
  if (verb == "OPTIONS") {
    SchemeResponse response;
    // The preflight is the browser's question before a cross-origin request. It runs no command,
    // so it is answered without looking at the page.
    response.status = 204;
    response.allow_app_origin = true;
    response.preflight = true;
    return finish_request(request, response);
  }
  auto command = ipc_command_from_uri(uri);
  if (!command) return finish_error(request, 404, fmt::format("no command at {}", uri));
  // A page of any other origin has no grant for any command.
  if (!from_app_page(s, request)) return finish_error(request, 403, acl_refusal_text(*command));
  if (verb != "POST") return finish_error(request, 405, "commands are sent with POST");
  dispatch(s, request, *command, read_body(request));
}

// Guesses from the file name alone, without reading content. g_free() accepts null, so both frees
// hold when a guess fails.
std::string mime_type_of(const std::string& path) {
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
  gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  std::string out = mime ? mime : "application/octet-stream";
  g_free(mime);
  g_free(type);
  return out;
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& s = *static_cast<ShellState*>(data);
  const std::string uri = request_uri(request);
  SchemeResponse refusal;
  refusal.status = 403;
  // Lets the page see the status of a refused request from its own origin.
  refusal.allow_app_origin = true;
  auto path = asset_path_from_uri(uri);
  if (!path || !from_app_page(s, request)) {
    spdlog::warn(asset_refusal_log_text(path ? *path : uri));
    return finish_request(request, refusal);
  }
  AssetVerdict verdict = s.scope.check(*path);
  if (verdict.decision == AssetDecision::kNotFound) {
    refusal.status = 404;
    return finish_request(request, refusal);
  }
  // Opens the path from the verdict, not the requested one, so the file checked is the file read.
  // Other verdicts leave a default OpenedFile, whose descriptor has to be negative for the test
  // below to refuse it.
  OpenedFile file =
      verdict.decision == AssetDecision::kServe ? open_regular_file(verdict.path) : OpenedFile{};
  if (file.fd < 0) {
    spdlog::warn(asset_refusal_log_text(*path));
    return finish_request(request, refusal);
  }
  finish_request_with_file(request, file.fd, file.size, mime_type_of(verdict.path));
}

}  // namespace

// The context keeps the address of state and is given no function to free it, so state must
// outlive the handlers' use.
void register_schemes(WebKitWebContext* context, ShellState& state) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  struct Scheme {
    std::string_view name;
    WebKitURISchemeRequestCallback handler;
    bool cors;
  };
  // Pages come from the application scheme itself, while ipc and asset requests cross from it to
  // another origin and so need CORS.
  const Scheme schemes[] = {
      {kAppScheme, on_app_request, false},
      {kIpcScheme, on_ipc_request, true},
      {kAssetScheme, on_asset_request, true},
  };
  for (const Scheme& scheme : schemes) {
    // A string_view need not end in a null byte, which the C functions below require.
    std::string name(scheme.name);
    webkit_web_context_register_uri_scheme(context, name.c_str(), scheme.handler, &state, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    if (scheme.cors)
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
}

}  // namespace wiki::shell
