// The serve module: cpp-httplib's server routes around the command channel.
// Everything it calls of the application comes from the executable.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "desktop/channel/dispatcher.h"
#include "desktop/channel/embedded_assets.h"
#include "desktop/faces/call_arguments.h"
#include "desktop/faces/headless.h"
#include "desktop/modules/serve_module.h"
#include "desktop/runtime/logging.h"
#include "desktop/serve_parts/asset_encoding.h"
#include "desktop/serve_parts/request_guard.h"
#include "desktop/serve_parts/serve_builtins.h"
#include "desktop/serve_parts/session_token.h"
#include "desktop/serve_parts/upload_area.h"
#include "desktop/shell/decoded_assets.h"
#include "desktop/shell/security_policy.h"
#include "serve_server.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/json/writer.h"

namespace wiki {
namespace {

using namespace std::chrono_literals;

constexpr char kJson[] = "application/json";
constexpr char kText[] = "text/plain; charset=utf-8";

// A header the request carries exactly once; none otherwise.
std::optional<std::string> single_header(const httplib::Request& req, const char* name) {
  if (req.get_header_value_count(name) != 1) return std::nullopt;
  return req.get_header_value(name);
}

// Every value of a header the request may carry more than once, as one
// list.
std::string joined_header(const httplib::Request& req, const char* name) {
  std::string joined;
  const std::size_t count = req.get_header_value_count(name);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) joined += ", ";
    joined += req.get_header_value(name, i);
  }
  return joined;
}

bool is_command_request(const httplib::Request& req) { return req.path.starts_with("/ipc/"); }

// Pages served here get the window's policy. The page address carries the
// token, so no address may leave in a Referer; command replies are never
// stored.
void add_security_headers(const std::string& policy, const httplib::Request& req,
                          httplib::Response& res) {
  res.set_header("Content-Security-Policy", policy);
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("X-Content-Type-Options", "nosniff");
  if (is_command_request(req)) res.set_header("Cache-Control", "no-store");
}

// Who asks comes first; then whether the body can be read at all.
std::optional<Refusal> check_head(const RequestGuard& guard, const httplib::Request& req) {
  std::optional<std::string> host = single_header(req, "Host");
  std::optional<std::string> origin;
  if (req.has_header("Origin")) {
    // Two Origin headers are as foreign as a wrong one.
    origin = single_header(req, "Origin").value_or("");
  }
  std::optional<std::string> refusal = guard.check_site(host, origin);
  if (!refusal && is_command_request(req)) {
    refusal = guard.check_token(single_header(req, kTokenHeader.data()));
  }
  if (refusal) return Refusal{403, std::move(*refusal)};
  std::vector<std::string> lengths;
  const std::size_t count = req.get_header_value_count("Content-Length");
  for (std::size_t i = 0; i < count; ++i) {
    lengths.push_back(req.get_header_value("Content-Length", i));
  }
  return check_body_length(lengths);
}

void serve_asset(const httplib::Request& req, httplib::Response& res) {
  std::string_view path = req.path;
  path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  const EmbeddedAsset* asset = find_embedded_asset(path);
  if (asset == nullptr) {
    res.status = 404;
    send_bytes(res, "not found", kText);
    return;
  }
  const std::string type(asset_content_type(path));
  res.set_header("Cache-Control", std::string(asset_cache_control(path)));
  res.set_header("Vary", "Accept-Encoding");
  // Ranges are not served (the server drops them): every answer is whole.
  res.set_header("Accept-Ranges", "none");
  if (accepts_brotli(joined_header(req, "Accept-Encoding"))) {
    res.set_header("Content-Encoding", "br");
    send_bytes(res, asset->brotli, type.c_str());
    return;
  }
  std::optional<std::string_view> plain = shell::decoded_asset(asset->brotli);
  if (!plain) {
    const std::string text = shell::undecodable_asset_text(path);
    target_logger(kDesktopLogTarget)->error(text);
    res.status = 500;
    send_owned(res, text, kText);
    return;
  }
  send_bytes(res, *plain, type.c_str());
}

// The wiki the application has open now, which a settings change may move.
Result<std::string, std::string> current_root(Dispatcher& dispatcher) {
  WIKI_ASSIGN_OR_RETURN(std::string reply, call_and_wait(dispatcher, "wiki_root", {}));
  const JsonValue root = JsonValue::parse(reply, nullptr, false);
  if (!root.is_string()) return failure("unreadable wiki root: " + reply);
  return root.get<std::string>();
}

// The upload's two steps; none for any other command.
std::optional<CommandReply> answer_upload(Dispatcher& dispatcher, std::string_view name,
                                          const httplib::Request& req) {
  if (name != kUploadCommand && name != kDiscardUploadCommand) return std::nullopt;
  return [&]() -> CommandReply {
    WIKI_ASSIGN_OR_RETURN(std::string root, current_root(dispatcher));
    if (name == kUploadCommand) {
      WIKI_ASSIGN_OR_RETURN(std::string path,
                            save_upload(root, req.get_param_value("name"), req.body));
      return to_json_text(JsonValue(path));
    }
    const JsonValue args = JsonValue::parse(req.body, nullptr, false);
    const JsonValue path = args.is_object() ? args.value("path", JsonValue()) : JsonValue();
    if (!path.is_string()) return failure(std::string("discarding an upload needs its path"));
    WIKI_TRY(discard_upload(root, path.get<std::string>()));
    return std::string("null");
  }();
}

void serve_command(Dispatcher& dispatcher, const httplib::Request& req, httplib::Response& res) {
  std::string name = req.matches[1];
  CommandReply reply = [&]() -> CommandReply {
    if (std::optional<CommandReply> upload = answer_upload(dispatcher, name, req)) return *upload;
    CallPayload payload;
    if (req.get_header_value("Content-Type") == "application/octet-stream") {
      payload.raw_bytes = true;
    } else {
      WIKI_ASSIGN_OR_RETURN(payload, parse_call_arguments(req.body));
    }
    if (std::optional<CommandReply> builtin = answer_serve_builtin(name, payload)) return *builtin;
    return call_and_wait(dispatcher, std::move(name), std::move(payload));
  }();
  // Set as a whole body, not through a provider: cpp-httplib stops writing
  // a provider's body once the server stops, and a command that ends with
  // the stop (an import whose converter the stop ended) is still answered.
  // Nothing compresses it: the request's Accept-Encoding is dropped.
  if (reply.ok()) {
    res.status = 200;
    res.set_content(std::move(*reply), kJson);
  } else {
    res.status = 400;
    res.set_content(ipc_error_from_text(reply.error()), kJson);
  }
}

int serve_http(const ServeMode& mode, Dispatcher& dispatcher) {
  Result<std::string, std::string> token = draw_session_token();
  if (!token.ok()) {
    std::fprintf(stderr, "%s\n", token.error().c_str());
    return 1;
  }

  ServeServer server;
  const int port = server.bind_loopback(mode.port);
  if (port <= 0) {
    std::fprintf(stderr, "failed to listen on 127.0.0.1:%u\n", static_cast<unsigned>(mode.port));
    return 1;
  }

  RequestGuard guard(static_cast<uint16_t>(port), *token);
  server.set_head_check([&guard](const httplib::Request& req) { return check_head(guard, req); });
  server.set_post_routing_handler([policy = shell::content_security_policy()](
                                      const httplib::Request& req, httplib::Response& res) {
    add_security_headers(policy, req, res);
  });
  server.Post(R"(/ipc/([^/]*))",
              [&dispatcher](const httplib::Request& req, httplib::Response& res) {
                serve_command(dispatcher, req, res);
              });
  server.Get(R"(/.*)", serve_asset);

  std::atomic<bool> listen_over = false;
  std::thread stopper([&server, &listen_over] {
    wait_for_stop();
    // A stop asked for before the server runs would be lost.
    while (!listen_over && !server.is_running()) std::this_thread::sleep_for(5ms);
    server.stop_serving();
  });

  std::printf("http://127.0.0.1:%d/?token=%s\n", port, token->c_str());
  std::fflush(stdout);
  bool listened = server.listen_after_bind();
  listen_over = true;
  wake_stop_waiter();  // wakes it when no signal came
  stopper.join();
  if (!listened) {
    target_logger(kDesktopLogTarget)->error("serve stopped: the listening socket failed");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace wiki

extern "C" __attribute__((visibility("default"))) const wiki::ServeModule*
diduraziv_serve_module() {
  static constexpr wiki::ServeModule kModule{wiki::serve_http};
  return &kModule;
}
