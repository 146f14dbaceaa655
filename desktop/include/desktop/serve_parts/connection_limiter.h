// How many connections one peer may hold open on `diduraziv serve`, and who
// makes room when it holds too many. A connection is either waiting (for
// the head of its next request, or idle between requests) or busy (its
// request is being read, run or answered). A peer at its limit that opens
// another connection has its oldest waiting connection cut, so silent or
// dripping sockets can neither pile up nor shut out a client that sends its
// request at once; busy connections are never cut. A cut ends only the
// reading side, so a request that had already arrived is still answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace wiki {

inline constexpr std::size_t kMaxConnectionsPerPeer = 256;

class ConnectionLimiter {
 public:
  explicit ConnectionLimiter(std::size_t per_peer) : per_peer_(per_peer) {}

  // Registers the connected socket `fd` from `peer` as waiting. False when
  // it must be closed at once: the limiter is stopped, or every connection
  // of the peer is busy.
  bool admit(const std::string& peer, int fd);
  // The head of a request arrived on `fd`: it is busy until end_request.
  void begin_request(int fd);
  // The request on `fd` is answered and it waits again. False when it
  // should close instead because the limiter is stopped.
  bool end_request(int fd);
  // Called before `fd` is closed, so that its number is never cut once it
  // names another socket.
  void leave(int fd);
  // Cuts every waiting connection; from now on nothing is admitted and no
  // connection waits for another request.
  void stop();

 private:
  struct Entry {
    std::string peer;
    std::uint64_t admitted = 0;  // admission order; lower is older
    bool busy = false;
  };

  // Shuts down the reading side of `fd` (the thread reading it sees the
  // end) and forgets it.
  void cut(std::map<int, Entry>::iterator it);
  void forget(std::map<int, Entry>::iterator it);

  const std::size_t per_peer_;
  std::mutex mutex_;
  std::map<int, Entry> connections_;
  std::map<std::string, std::size_t> per_peer_count_;
  std::uint64_t next_admission_ = 0;
  bool stopped_ = false;
};

}  // namespace wiki
