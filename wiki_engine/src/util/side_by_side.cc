/*
 * Spreads numbered jobs over threads through a shared atomic counter, and can hand their results
 * to the caller in order while later jobs still run.
 */
#include "util/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace wiki {

void run_side_by_side(size_t count, size_t threads, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Each fetch_add hands out a different index, so no job runs twice. A job must not throw: an
    // exception leaving a helper thread ends the program.
    for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
  };
  std::vector<std::thread> helpers;
  // The caller counts as one thread: 8 threads and 3 jobs start 2 helpers.
  const size_t wanted = std::min(threads, count);
  for (size_t i = 1; i < wanted; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads started so far, and the caller, take the rest
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

void run_taking_in_order(size_t count, size_t threads, const std::function<void(size_t)>& make,
                         const std::function<void(size_t)>& take) {
  std::mutex mutex;
  std::condition_variable made_one;
  // vector<bool> packs its flags together, so even writes to different indexes need the lock.
  std::vector<bool> made(count, false);  // under `mutex`
  auto make_all = [&] {
    run_side_by_side(count, threads, [&](size_t i) {
      make(i);
      {
        std::lock_guard<std::mutex> lock(mutex);
        made[i] = true;
      }
      made_one.notify_one();
    });
  };
  std::thread makers;
  try {
    makers = std::thread(make_all);
  } catch (const std::system_error&) {
    make_all();  // no thread to spare: everything is made before the first take
  }
  for (size_t i = 0; i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The flag is tested before sleeping, so an early notification isn't lost.
      made_one.wait(lock, [&] { return made[i]; });
    }
    take(i);
  }
  if (makers.joinable()) makers.join();
}

}  // namespace wiki
