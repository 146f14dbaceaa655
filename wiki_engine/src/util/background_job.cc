/*
 * Callers and one worker thread share three flags under a mutex. A request raises requested_, and
 * the loop trades it for running_ before it works. Waiters sleep until both are down.
 */
#include "util/background_job.h"

#include <system_error>

namespace wiki {

BackgroundJob::~BackgroundJob() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundJob::request() {
  std::unique_lock lock(mu_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      lock.unlock();
      work_();
      return;
    }
  }
  requested_ = true;
  lock.unlock();
  changed_.notify_all();
}

void BackgroundJob::wait_idle() {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [this] { return !requested_ && !running_; });
}

void BackgroundJob::run() {
  std::unique_lock lock(mu_);
  for (;;) {
    changed_.wait(lock, [this] { return requested_ || stopping_; });
    if (stopping_) break;
    requested_ = false;
    running_ = true;
    lock.unlock();
    // Runs without the lock, so request() can set requested_ meanwhile and the loop then goes
    // round again.
    work_();
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
  requested_ = false;
  changed_.notify_all();
}

}  // namespace wiki
