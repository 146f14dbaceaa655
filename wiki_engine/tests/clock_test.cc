#include "wiki_engine/util/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace wiki {
namespace {

TEST(Clock, WholeUnixSecondsOfNow) {
  const std::time_t before = std::time(nullptr);
  const int64_t first = now_unix_seconds();
  const int64_t second = now_unix_seconds();
  const std::time_t after = std::time(nullptr);
  EXPECT_LE(before, first);
  EXPECT_LE(first, second);
  EXPECT_LE(second, after);
  // Within one second both calls give the same value.
  if (before == after) {
    EXPECT_EQ(first, second);
  }
}

}  // namespace
}  // namespace wiki
