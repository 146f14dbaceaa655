// LogCheckpointer: copies the index's write-ahead log into the database on
// a thread of its own, so a writer whose commit left a long log (a rename
// writes thousands of pages) returns without waiting for the copy. The log
// is durable before the copy starts; the copy only keeps it short.
#pragma once

#include <memory>

#include "util/background_job.h"

namespace wiki {

class ConnectionPool;

class LogCheckpointer {
 public:
  explicit LogCheckpointer(std::shared_ptr<ConnectionPool> pool);
  // A request dropped by the destructor loses nothing: a later commit, or
  // the last connection to close, copies what is left.
  LogCheckpointer(const LogCheckpointer&) = delete;
  LogCheckpointer& operator=(const LogCheckpointer&) = delete;

  // Asks for one passive copy of the log as the latest commit left it.
  void request() { copier_.request(); }
  // Returns once no request waits and no copy runs.
  void wait_idle() { copier_.wait_idle(); }

 private:
  BackgroundJob copier_;
};

}  // namespace wiki
