// The HTTP server behind `diduraziv serve`: cpp-httplib's request handling
// over connections of our own keeping. Each connection has a thread of its
// own, so a slow client holds only itself; TCP_NODELAY, so a reply never
// waits for the client's delayed ACK; a deadline for a request's head and
// one for its body; and a place in the per-peer limit. Stopping closes
// every connection not in the middle of a request at once.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>

#include "desktop/serve_parts/connection_limiter.h"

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

class ServeServer : public httplib::Server {
 public:
  ServeServer();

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
};

}  // namespace wiki
