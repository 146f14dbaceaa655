// The HTTP server behind `diduraziv serve`: cpp-httplib's request handling
// over connections of our own keeping. Each connection has a thread of its
// own, so a slow client holds only itself; TCP_NODELAY, so a reply never
// waits for the client's delayed ACK; a deadline for a request's head and
// one for its body; and a place in the per-peer limit. Stopping closes
// every connection not in the middle of a request at once. A request is
// checked as soon as its head is in: one refused is answered without
// reading its body, and its connection closes after the answer.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/serve_parts/connection_limiter.h"
#include "desktop/serve_parts/request_guard.h"

namespace wiki {

// From the first byte of a request to the end of its head.
inline constexpr std::chrono::seconds kHeadDeadline{5};
// From the end of the head to the end of the body.
inline constexpr std::chrono::seconds kBodyDeadline{10};
// How long a connection may wait for its next request.
inline constexpr std::chrono::seconds kIdleTimeout{5};
// How long one write may wait for the client to take bytes.
inline constexpr std::chrono::seconds kWriteTimeout{5};
// Pending connections the kernel holds while every accept is under way.
inline constexpr int kListenBacklog = 1024;

// Every reply's body goes out through here. cpp-httplib compresses a body
// set with set_content whenever the client offers br or gzip and the type
// is text, on every request; a body given by a provider of known length is
// sent as it is. `keep` holds `bytes` for as long as the reply needs them;
// embedded bytes need no holder.
void send_bytes(httplib::Response& res, std::string_view bytes, const char* type,
                std::shared_ptr<const void> keep = nullptr);
void send_owned(httplib::Response& res, std::string body, const char* type);

// The refusal of a request, judged from its head alone; none to serve it.
// It is asked twice of one head (to answer it, and to end the connection
// after the answer), so it may depend on nothing but the head.
using HeadCheck = std::function<std::optional<Refusal>(const httplib::Request&)>;

class ServeServer : public httplib::Server {
 public:
  ServeServer();

  // Replaces the pre-routing handler: a refused request is answered with
  // its refusal's status and text.
  void set_head_check(HeadCheck check);

  // Listens on 127.0.0.1:`port` (0: any free port) and gives the port, or
  // -1 on failure.
  int bind_loopback(std::uint16_t port);
  // Stops listening and closes the connections that wait; those in the
  // middle of a request close once it is answered.
  void stop_serving();

 private:
  bool process_and_close_socket(socket_t sock) override;
  void serve_connection(socket_t sock);

  ConnectionLimiter limiter_{kMaxConnectionsPerPeer};
  HeadCheck head_check_;
};

}  // namespace wiki
