// Jobs run side by side: each index exactly once, whatever the number of
// jobs and threads, all done when the call returns.
#include "util/side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace wiki
