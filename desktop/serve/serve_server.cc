#include "serve_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace wiki {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events`, for at most `timeout`.
bool wait_ready(int fd, short events, Clock::duration timeout) {
  const Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

std::string address_text(const sockaddr_storage& addr, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  port = 0;
  if (addr.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
    ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  return text;
}

std::string peer_address(int fd, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
  return address_text(addr, port);
}

std::size_t declared_body_size(const httplib::Request& req) {
  const std::string text = req.get_header_value("Content-Length");
  std::size_t size = 0;
  std::from_chars(text.data(), text.data() + text.size(), size);
  return size;
}

// A connection's bytes with a deadline on reading: a client that sends its
// request slowly is cut off when the deadline passes, however steadily it
// drips.
class DeadlineStream : public httplib::Stream {
 public:
  explicit DeadlineStream(int fd) : fd_(fd) {}

  void set_deadline(Clock::duration from_now) { deadline_ = Clock::now() + from_now; }
  // A new request's head is due; nothing is awaited of the last one's body.
  void start_request() {
    set_deadline(kHeadDeadline);
    then_ = nullptr;
    body_left_ = SIZE_MAX;
  }
  // From here on the request may read at most `bytes` more. A declared
  // length over it is refused at the head; this bounds a body of unknown
  // length (chunked, framing included), whose read fails past it.
  void limit_body(std::size_t bytes) { body_left_ = bytes; }
  // Calls `then` once `bytes` more have been read (at once when none are
  // expected), so that a request counts as busy only once its body is in.
  void after_reading(std::size_t bytes, std::function<void()> then) {
    awaited_ = bytes;
    then_ = std::move(then);
    if (awaited_ == 0) std::exchange(then_, nullptr)();
  }

  // A read ran out of time or the client left; what is left of the stream
  // cannot be told apart from a next request.
  bool broken() const { return broken_; }

  // True once a request's first byte is here; false when the client left
  // or sent nothing for `idle`.
  bool wait_for_request(Clock::duration idle) {
    return buffered() > 0 || wait_ready(fd_, POLLIN, idle);
  }

  bool is_readable() const override {
    return buffered() > 0 || wait_ready(fd_, POLLIN, deadline_ - Clock::now());
  }
  bool is_writable() const override { return wait_ready(fd_, POLLOUT, kWriteTimeout); }

  ssize_t read(char* ptr, size_t size) override {
    if (body_left_ == 0) {
      broken_ = true;
      return -1;
    }
    if (buffered() == 0) {
      if (!is_readable()) {
        broken_ = true;
        return -1;
      }
      ssize_t n;
      do {
        n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        broken_ = true;
        return n;
      }
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min({size, buffered(), body_left_});
    if (body_left_ != SIZE_MAX) body_left_ -= n;
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    if (then_) {
      awaited_ -= std::min(awaited_, n);
      if (awaited_ == 0) std::exchange(then_, nullptr)();
    }
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do {
      n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_address(fd_, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    port = 0;
    ip.clear();
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      ip = address_text(addr, port);
    }
  }
  socket_t socket() const override { return fd_; }

 private:
  std::size_t buffered() const { return end_ - begin_; }

  int fd_;
  Clock::time_point deadline_ = Clock::now();
  std::array<char, 16 * 1024> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t awaited_ = 0;
  std::size_t body_left_ = SIZE_MAX;
  std::function<void()> then_;
  bool broken_ = false;
};

// One thread per connection; shutdown waits until every one has finished.
// The count lives apart from the queue so that a finishing thread never
// touches a queue already destroyed.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(state_->mutex);
      ++state_->running;
    }
    auto task = [state = state_, fn = std::move(fn)] {
      fn();
      state->finish();
    };
    try {
      std::thread(task).detach();
    } catch (const std::system_error&) {
      // No thread to be had: serve it here rather than leak the socket.
      task();
    }
  }

  void shutdown() override {
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [this] { return state_->running == 0; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t running = 0;
    void finish() {
      std::lock_guard lock(mutex);
      if (--running == 0) done.notify_all();
    }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

void send_bytes(httplib::Response& res, std::string_view bytes, const char* type,
                std::shared_ptr<const void> keep) {
  if (bytes.empty()) {
    // A provider of no bytes would leave the reply without Content-Length.
    res.set_content(std::string(), type);
    return;
  }
  res.set_content_provider(bytes.size(), type,
                           [bytes, keep = std::move(keep)](std::size_t offset, std::size_t length,
                                                           httplib::DataSink& sink) {
                             return sink.write(bytes.data() + offset, length);
                           });
}

void send_owned(httplib::Response& res, std::string body, const char* type) {
  auto owned = std::make_shared<const std::string>(std::move(body));
  send_bytes(res, *owned, type, owned);
}

ServeServer::ServeServer() {
  new_task_queue = [] { return new ConnectionThreads; };
}

void ServeServer::set_head_check(HeadCheck check) {
  head_check_ = std::move(check);
  // Runs before cpp-httplib reads a body.
  set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    std::optional<Refusal> refusal = head_check_(req);
    if (!refusal) return HandlerResponse::Unhandled;
    res.status = refusal->status;
    send_owned(res, std::move(refusal->text), "text/plain; charset=utf-8");
    return HandlerResponse::Handled;
  });
}

int ServeServer::bind_loopback(std::uint16_t port) {
  const int bound =
      port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) return -1;
  // cpp-httplib listens with a backlog of 5; listening again only raises it.
  if (::listen(svr_sock_, kListenBacklog) != 0) return -1;
  return bound;
}

void ServeServer::stop_serving() {
  stop();
  limiter_.stop();
}

bool ServeServer::process_and_close_socket(socket_t sock) {
  const int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int port = 0;
  if (limiter_.admit(peer_address(sock, port), sock)) {
    serve_connection(sock);
    limiter_.leave(sock);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

void ServeServer::serve_connection(socket_t sock) {
  DeadlineStream stream(sock);
  for (;;) {
    if (!stream.wait_for_request(kIdleTimeout)) return;
    stream.start_request();
    bool connection_closed = false;
    bool refused = false;
    const bool answered =
        process_request(stream, false, connection_closed, [&](httplib::Request& req) {
          // Ranges are dropped: a range of a stored asset would be a range
          // of its compressed bytes, and cpp-httplib does not check one
          // against the length. A whole answer is always a right one.
          req.ranges.clear();
          // A command's answer goes out as the command wrote it: for a
          // client offering br or gzip, cpp-httplib would compress it anew
          // on every request.
          if (req.path.rfind("/ipc/", 0) == 0) req.headers.erase("Accept-Encoding");
          stream.set_deadline(kBodyDeadline);
          if (head_check_ && head_check_(req)) {
            // Its body is never read, so nothing after it on the stream
            // can be told from the body: the answer says the connection
            // ends, and it does.
            refused = true;
            req.headers.erase("Connection");
            req.set_header("Connection", "close");
            return;
          }
          stream.limit_body(kMaxBodyBytes);
          // Until its body is in, a request may still be a slow client's
          // and stays one the limit may cut; a body of unknown length
          // (chunked) keeps it so to the end.
          if (!req.has_header("Transfer-Encoding")) {
            stream.after_reading(declared_body_size(req),
                                 [this, sock] { limiter_.begin_request(sock); });
          }
        });
    if (!limiter_.end_request(sock) || !answered || connection_closed || refused || stream.broken())
      return;
  }
}

}  // namespace wiki
