// The start-up gate: while the sync runs, a context's index waits and its
// root does not; the end of the sync lets every waiter through.
#include "desktop/runtime/startup_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace wiki {
namespace {

using namespace std::chrono_literals;

TEST(StartupGate, TheIndexWaitsForTheSyncAndTheRootDoesNot) {
  std::atomic<int> opened = 0;
  const CommandContext gated = after_startup_sync(CommandContext(
      [&opened]() -> Result<const WikiIndex*, std::string> {
        ++opened;
        return failure(std::string("no index here"));
      },
      []() -> WikiResult<std::filesystem::path> { return std::filesystem::path("/wiki"); }));

  begin_startup_sync();
  EXPECT_TRUE(startup_sync_running());
  EXPECT_EQ(*gated.root(), "/wiki");
  std::future<std::string> first =
      std::async(std::launch::async, [&] { return gated.index().error(); });
  std::future<std::string> second =
      std::async(std::launch::async, [&] { return gated.index().error(); });
  // Nothing can end the sync but the call below.
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(opened, 0);

  end_startup_sync();
  EXPECT_FALSE(startup_sync_running());
  EXPECT_EQ(first.get(), "no index here");
  EXPECT_EQ(second.get(), "no index here");
  EXPECT_EQ(opened, 2);
  // With no sync running the index comes at once.
  EXPECT_EQ(gated.index().error(), "no index here");
}

}  // namespace
}  // namespace wiki
