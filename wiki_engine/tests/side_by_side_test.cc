// Jobs run side by side: each index exactly once, whatever the number of
// jobs and threads, all done when the call returns; taken in order on the
// caller's thread, each after it was made.
#include "util/side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace wiki {
namespace {

TEST(RunSideBySide, EveryJobOnceAndAllDoneOnReturn) {
  struct Case {
    size_t jobs;
    size_t threads;
  };
  const Case cases[] = {{0, 4}, {1, 8}, {3, 1}, {5, 8}, {200, 8}, {200, 0}};
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> runs(c.jobs);
    run_side_by_side(c.jobs, c.threads, [&](size_t i) { ++runs[i]; });
    for (size_t i = 0; i < c.jobs; ++i) {
      EXPECT_EQ(runs[i], 1) << c.jobs << " jobs on " << c.threads << " threads, job " << i;
    }
  }
}

TEST(RunTakingInOrder, EachTakenOnceInOrderOnTheCallersThreadAfterItsMake) {
  struct Case {
    size_t jobs;
    size_t threads;
  };
  const Case cases[] = {{0, 4}, {1, 8}, {3, 1}, {5, 8}, {200, 8}, {200, 0}};
  const std::thread::id caller = std::this_thread::get_id();
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> makes(c.jobs);
    std::vector<int> made_when_taken;
    std::vector<size_t> taken;
    bool taken_on_caller = true;
    run_taking_in_order(
        c.jobs, c.threads, [&](size_t i) { ++makes[i]; },
        [&](size_t i) {
          taken.push_back(i);
          made_when_taken.push_back(makes[i]);
          taken_on_caller = taken_on_caller && std::this_thread::get_id() == caller;
        });
    std::vector<size_t> in_order(c.jobs);
    for (size_t i = 0; i < c.jobs; ++i) in_order[i] = i;
    EXPECT_EQ(taken, in_order) << c.jobs << " jobs on " << c.threads << " threads";
    EXPECT_EQ(made_when_taken, std::vector<int>(c.jobs, 1));
    EXPECT_TRUE(taken_on_caller);
    for (size_t i = 0; i < c.jobs; ++i) EXPECT_EQ(makes[i], 1) << "job " << i;
  }
}

}  // namespace
}  // namespace wiki
