#include "desktop/serve_parts/connection_limiter.h"

#include <sys/socket.h>

namespace wiki {

bool ConnectionLimiter::admit(const std::string& peer, int fd) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  if (per_peer_count_[peer] >= per_peer_) {
    auto oldest = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if (it->second.peer != peer || it->second.busy) continue;
      if (oldest == connections_.end() || it->second.admitted < oldest->second.admitted) {
        oldest = it;
      }
    }
    if (oldest == connections_.end()) return false;
    cut(oldest);
  }
  connections_[fd] = Entry{peer, next_admission_++, false};
  ++per_peer_count_[peer];
  return true;
}

void ConnectionLimiter::begin_request(int fd) {
  std::lock_guard lock(mutex_);
  if (auto it = connections_.find(fd); it != connections_.end()) it->second.busy = true;
}

bool ConnectionLimiter::end_request(int fd) {
  std::lock_guard lock(mutex_);
  auto it = connections_.find(fd);
  if (it == connections_.end()) return false;  // already cut
  it->second.busy = false;
  return !stopped_;
}

void ConnectionLimiter::leave(int fd) {
  std::lock_guard lock(mutex_);
  if (auto it = connections_.find(fd); it != connections_.end()) forget(it);
}

void ConnectionLimiter::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (auto it = connections_.begin(); it != connections_.end();) {
    auto next = std::next(it);
    if (!it->second.busy) cut(it);
    it = next;
  }
}

void ConnectionLimiter::cut(std::map<int, Entry>::iterator it) {
  // The owner still holds the descriptor open, so the number cannot have
  // been reused. Only the reading side ends: the owner may already hold a
  // whole request in its own buffer, not yet marked busy, and that request
  // is run; its answer must still go out.
  ::shutdown(it->first, SHUT_RD);
  forget(it);
}

void ConnectionLimiter::forget(std::map<int, Entry>::iterator it) {
  if (--per_peer_count_[it->second.peer] == 0) per_peer_count_.erase(it->second.peer);
  connections_.erase(it);
}

}  // namespace wiki
