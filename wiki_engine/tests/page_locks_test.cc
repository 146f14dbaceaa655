/*
 * Checks that lock_page lets one holder at a time into a page, whatever spelling of its path is
 * used, and that different pages do not hold each other up. A PageLock keeps the page until it is
 * destroyed or moved from. active_page_lock_count() shows the bookkeeping: one entry per page in
 * use, shared by holder and waiters, and none once all locks are gone.
 */
#include "wiki_engine/edit/page_locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace wiki {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kRoot = "/wiki-root";

TEST(PageLocks, EditsOfOnePageNeverOverlap) {
  // Different spellings of one page share one lock.
  const fs::path spellings[] = {kRoot / "notes/a.md", kRoot / "notes/./a.md",
                                kRoot / "x/../notes/a.md"};
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  int unguarded_counter = 0;  // races unless the lock serialises
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // (t + i) % 3 makes the threads ask for the page under different spellings at the same
        // time.
        PageLock lock = lock_page(spellings[(t + i) % 3]);
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        // Reading, yielding and then writing stretches the increment, so two threads inside
        // together would likely lose a count and miss the total of 8 * 300 = 2400.
        const int seen = unguarded_counter;
        std::this_thread::yield();
        unguarded_counter = seen + 1;
        inside.fetch_sub(1);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(unguarded_counter, kThreads * kRounds);
  EXPECT_EQ(active_page_lock_count(), 0u);
}

TEST(PageLocks, SecondEditWaitsUntilTheFirstReleases) {
  std::atomic<bool> second_has_lock{false};
  std::optional<PageLock> first(lock_page(kRoot / "a.md"));
  std::thread second([&] {
    PageLock lock = lock_page(kRoot / "./a.md");
    second_has_lock = true;
  });
  // Gives the second thread time to reach the lock and wait there, so that the count below sees
  // both.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(second_has_lock.load());
  EXPECT_EQ(active_page_lock_count(), 1u);  // holder and waiter share the entry
  first.reset();
  second.join();
  EXPECT_TRUE(second_has_lock.load());
  EXPECT_EQ(active_page_lock_count(), 0u);
}

TEST(PageLocks, DifferentPagesDoNotWait) {
  PageLock a = lock_page(kRoot / "a.md");
  PageLock b = lock_page(kRoot / "sub/a.md");
  EXPECT_EQ(active_page_lock_count(), 2u);

  // The task's lock ends with its lambda, so the count is back at 2 after get().
  auto other = std::async(std::launch::async, [] { PageLock c = lock_page(kRoot / "c.md"); });
  EXPECT_EQ(other.wait_for(10s), std::future_status::ready);
  other.get();
  EXPECT_EQ(active_page_lock_count(), 2u);
}

TEST(PageLocks, MovedLockIsReleasedOnce) {
  {
    PageLock outer = lock_page(kRoot / "a.md");
    {
      PageLock inner = std::move(outer);
      EXPECT_EQ(active_page_lock_count(), 1u);
    }
    EXPECT_EQ(active_page_lock_count(), 0u);
    // The page is free again although `outer` is still in scope.
    PageLock again = lock_page(kRoot / "a.md");
    // The entry passes to `outer` and the count stays 1; the emptied `again` releases nothing.
    outer = std::move(again);
    EXPECT_EQ(active_page_lock_count(), 1u);
  }
  EXPECT_EQ(active_page_lock_count(), 0u);
}

}  // namespace
}  // namespace wiki
