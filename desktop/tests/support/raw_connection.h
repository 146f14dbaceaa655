// A bare TCP connection to 127.0.0.1, for clients no HTTP library would
// be: silent, dripping, or speaking HTTP by hand.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wiki::testing {

class RawConnection {
 public:
  // Connects at once, or only starts to when `blocking` is false.
  explicit RawConnection(int port, bool blocking = true);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  int fd() const { return fd_; }
  void send(std::string_view bytes);
  // True once the connection is established, within `timeout`.
  bool connected_within(std::chrono::milliseconds timeout);
  // True once the server has closed it; whatever it answered first is
  // read and dropped. Does not wait.
  bool closed_by_server();
  // What arrived up to the end of a response head, within `timeout`.
  std::string read_head(std::chrono::milliseconds timeout);
  // A whole response (head and Content-Length body), within `timeout`.
  std::string read_reply(std::chrono::milliseconds timeout);

 private:
  // A head is read a byte at a time, so that nothing of the next reply is
  // taken with it; a body of known length in pieces of at most `most`: a
  // byte at a time, a client on a loaded machine drains a large file so
  // slowly that the server rightly gives up on it.
  bool read_byte(std::chrono::steady_clock::time_point until, std::string& into);
  bool read_some(std::chrono::steady_clock::time_point until, std::size_t most, std::string& into);

  int fd_ = -1;
};

using Connections = std::vector<std::unique_ptr<RawConnection>>;

// Waits until the server has closed every connection, for at most `bound`.
bool all_closed_within(Connections& connections, std::chrono::seconds bound);

}  // namespace wiki::testing
