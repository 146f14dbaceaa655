/*
 * Drives a loopback TCP socket directly, with waits bounded by poll. The reading methods turn
 * their timeout into a deadline and pass it down to one shared primitive that does a single poll
 * and receive, so slow pieces cannot extend the total. Closure is checked separately, by draining
 * without waiting.
 */
#include "support/raw_connection.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <thread>

namespace wiki::testing {

using Clock = std::chrono::steady_clock;

RawConnection::RawConnection(int port, bool blocking) {
  // With SOCK_NONBLOCK the connect below returns while the handshake is still under way;
  // connected_within() then tells how it ended.
  fd_ = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
}

RawConnection::~RawConnection() { ::close(fd_); }

// MSG_NOSIGNAL matters when the server has already closed: a plain send could raise SIGPIPE and
// end the test process.
void RawConnection::send(std::string_view bytes) {
  ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

bool RawConnection::connected_within(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLOUT, 0};
  int error = 0;
  socklen_t len = sizeof error;
  // A failed connect also makes the socket writable, so SO_ERROR has to be read to tell it from
  // success.
  return ::poll(&p, 1, static_cast<int>(timeout.count())) == 1 &&
         ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

bool RawConnection::closed_by_server() {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) continue;
    // Zero is an orderly close, and an error such as a reset counts as closed too; only "nothing
    // to read yet" means still open.
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

std::string RawConnection::read_head(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos && read_byte(until, head)) {
  }
  // On timeout or close this is the part that came, without the blank line.
  return head;
}

std::string RawConnection::read_reply(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  std::string reply = read_head(timeout);
  std::smatch m;
  // Without this header the head alone is returned.
  if (!std::regex_search(reply, m, std::regex("Content-Length: (\\d+)\r\n"))) return reply;
  // The head ends exactly at its blank line, so a 120-byte head with Content-Length 5 makes 125
  // bytes in all.
  const std::size_t size = reply.size() + std::stoul(m[1]);
  while (reply.size() < size && read_some(until, size - reply.size(), reply)) {
  }
  return reply;
}

bool RawConnection::read_byte(Clock::time_point until, std::string& into) {
  return read_some(until, 1, into);
}

bool RawConnection::read_some(Clock::time_point until, std::size_t most, std::string& into) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  pollfd p{fd_, POLLIN, 0};
  if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
  char buf[64 * 1024];
  // May bring fewer bytes than asked for; callers loop until they have enough.
  const ssize_t n = ::recv(fd_, buf, std::min(most, sizeof buf), 0);
  if (n <= 0) return false;
  into.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool all_closed_within(Connections& connections, std::chrono::seconds bound) {
  const auto until = Clock::now() + bound;
  std::vector<bool> closed(connections.size(), false);
  for (;;) {
    bool all = true;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      // A closed connection is remembered and not asked again, while the open ones are drained on
      // each pass.
      if (!closed[i]) closed[i] = connections[i]->closed_by_server();
      all = all && closed[i];
    }
    if (all) return true;
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace wiki::testing
