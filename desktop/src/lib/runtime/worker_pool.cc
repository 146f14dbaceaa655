/*
 * Runs posted jobs on a fixed set of threads that take them from one shared queue, oldest first.
 * The destructor raises a flag, wakes the threads and joins them.
 */
#include "desktop/runtime/worker_pool.h"

#include <algorithm>
#include <utility>

namespace wiki {

WorkerPool::WorkerPool(std::size_t workers) {
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Tests the queue, not stopping_, so jobs still queued at shutdown are run before the
      // threads end.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Called with the mutex released, so jobs can overlap and may post more.
    job();
  }
}

std::size_t default_worker_count() {
  // hardware_concurrency() may return 0 when the count is unknown; the result is then 4.
  return std::max<std::size_t>(4, std::thread::hardware_concurrency());
}

}  // namespace wiki
