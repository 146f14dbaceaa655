// BackgroundJob: one piece of work run on a thread of its own when asked,
// for a caller that should not wait for it. Requests that come while the
// work runs are served together by its next run.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace wiki {

class BackgroundJob {
 public:
  explicit BackgroundJob(std::function<void()> work) : work_(std::move(work)) {}
  // Lets a run under way finish and drops a request not yet begun.
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Asks for one run after everything the caller did so far. The thread
  // starts with the first request; where none can be started, the caller
  // runs the work.
  void request();
  // Returns once no request waits and no run is under way.
  void wait_idle();

 private:
  void run();

  const std::function<void()> work_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool requested_ = false;  // under mu_
  bool running_ = false;    // under mu_
  bool stopping_ = false;   // under mu_
  std::thread thread_;      // started under mu_, joined by the destructor
};

}  // namespace wiki
