// LogCheckpointer: copies the index's write-ahead log into the database on
// a thread of its own, so a writer whose commit left a long log (a rename
// writes thousands of pages) returns without waiting for the copy. The log
// is durable before the copy starts; the copy only keeps it short.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace wiki {

class ConnectionPool;

class LogCheckpointer {
 public:
  explicit LogCheckpointer(std::shared_ptr<ConnectionPool> pool) : pool_(std::move(pool)) {}
  // Lets a copy under way finish and drops a request not yet begun: a
  // later commit, or the last connection to close, copies what is left.
  ~LogCheckpointer();
  LogCheckpointer(const LogCheckpointer&) = delete;
  LogCheckpointer& operator=(const LogCheckpointer&) = delete;

  // Asks for one passive copy of the log as the latest commit left it.
  // Requests that come while a copy runs are served together by the next.
  // The thread starts with the first request; where none can be started,
  // the caller copies.
  void request();
  // Returns once no request waits and no copy runs.
  void wait_idle();

 private:
  void run();
  void copy_log();

  const std::shared_ptr<ConnectionPool> pool_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool requested_ = false;  // under mu_
  bool copying_ = false;    // under mu_
  bool stopping_ = false;   // under mu_
  std::thread thread_;      // started under mu_, joined by the destructor
};

}  // namespace wiki
