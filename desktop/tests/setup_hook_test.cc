// The setup hook with recorded steps: the wiki root made and published
// first, a failure of it stopping everything after, and the warnings of the
// provider registration and the start-up sync.
#include "desktop/runtime/setup_hook.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>

#include "desktop/runtime/logging.h"
#include "desktop/runtime/startup_threads.h"
#include "desktop/settings/settings.h"
#include "support/scratch_dir.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScratchDir;

// Runs setup_app on steps that record their calls, then checks the folder, the environment and the
// log it leaves. Before each fixture test the log is pointed at a string stream, recording_steps
// builds the steps, and ran_ keeps their order. The sync body ends on its own thread, so the
// success test waits on synced_ and then polls the log before judging it. A separate test reads
// the stack size from inside run_on_large_stack.
class RefusedProvider : public LlmProvider {
 public:
  Result<LlmCompletion, std::string> complete(LlmRequest) const override {
    return failure(std::string("unused"));
  }
};

class SetupHook : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink writes into log_, and its mt form is used because the start-up sync logs from
    // another thread.
    install_logging(
        {std::make_shared<spdlog::sinks::ostream_sink_mt>(log_), false, spdlog::level::trace});
  }
  // Records each step; the sync answers `sync_result` and signals its end.
  SetupSteps recording_steps(Result<void, std::string> sync_result) {
    SetupSteps steps;
    steps.place_main_window = [this] { ran_.push_back("place"); };
    steps.llm_provider = [this] {
      ran_.push_back("provider");
      return std::make_shared<RefusedProvider>();
    };
    // sync_result is copied into the lambda so it outlives this call. A promise takes one value
    // only, so these steps can run their sync once per test.
    steps.startup_sync = [this, sync_result]() {
      synced_.set_value();
      return sync_result;
    };
    return steps;
  }
  std::string log_text() const { return log_.str(); }

  ScratchDir scratch_;
  // Starts unset, so a value found after setup_app can only be the one it published.
  ScopedEnv wiki_root_{"TAVO_WIKI_ROOT", nullptr};
  std::ostringstream log_;
  std::vector<std::string> ran_;
  std::promise<void> synced_;
};

TEST_F(SetupHook, TrimsCreatesAndPublishesTheRootThenRunsTheSteps) {
  // Neither "deep" nor "wiki" exists yet, so both levels have to be created.
  const std::string root = (scratch_.path() / "deep" / "wiki").string();
  SettingsStore store(default_settings());
  store.replace([&] {
    StandaloneWikiSettings s = default_settings();
    // U+3000 is the ideographic space: trimming has to handle more than ASCII blanks.
    s.wikiRoot = " \u3000" + root + "\t";
    return s;
  }());
  // The slot may already hold a provider from another test of this
  // process; filling it once more must be refused either way.
  (void)set_llm_provider(std::make_shared<RefusedProvider>());

  // The sync fails here, yet setup still succeeds: that failure ends up as a warning in the log.
  ASSERT_TRUE(setup_app(store, recording_steps(failure(std::string("io error: boom")))).ok());
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(std::getenv("TAVO_WIKI_ROOT"), root);
  // The sync is missing from this list because it signals through synced_ and leaves ran_ to the
  // other steps.
  EXPECT_EQ(ran_, (std::vector<std::string>{"place", "provider"}));
  ASSERT_EQ(synced_.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The sync thread logs after its body returns.
  for (int i = 0; i < 200 && log_text().find("startup sync") == std::string::npos; ++i) {
    // At most 200 waits of 10 ms, so about 2 seconds before the checks below fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string log = log_text();
  EXPECT_NE(log.find(" WARN diduraziv_desktop_lib: wiki LLM provider registration skipped: "
                     "wiki LLM provider already initialized\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" WARN diduraziv_desktop_lib: wiki startup sync failed: io error: boom\n"),
            std::string::npos)
      << log;
}

TEST_F(SetupHook, ARootThatCannotBeMadeFailsBeforeAnyStep) {
  // A regular file already sits at the root's path, so no directory can be made there.
  const fs::path file = scratch_.path() / "a-file";
  std::ofstream(file) << "x";
  SettingsStore store(default_settings());
  store.replace([&] {
    StandaloneWikiSettings s = default_settings();
    s.wikiRoot = file.string();
    return s;
  }());

  Result<void, std::string> set_up = setup_app(store, recording_steps({}));
  ASSERT_FALSE(set_up.ok());
  // rfind from position 0 is a prefix test; the system's own error text after the colon is left
  // open.
  EXPECT_EQ(set_up.error().rfind("failed to create wiki root " + file.string() + ": ", 0), 0u)
      << set_up.error();
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(std::getenv("TAVO_WIKI_ROOT"), nullptr);
  EXPECT_EQ(setup_failure_text(set_up.error()),
            "Failed to setup app: error encountered during setup hook: " + set_up.error());
}

TEST(StartupThreads, TheContextThreadHasAnEightMebibyteStackAndIsWaitedFor) {
  std::size_t stack = 0;
  ASSERT_TRUE(run_on_large_stack([&stack] {
                pthread_attr_t attr;
                // Asks the running thread for its real attributes; the call can allocate inside
                // attr, hence the destroy below.
                pthread_getattr_np(pthread_self(), &attr);
                pthread_attr_getstacksize(&attr, &stack);
                pthread_attr_destroy(&attr);
              }).ok());
  // At least, not equal: the system may give a larger stack than requested.
  EXPECT_GE(stack, kContextThreadStack);
}

}  // namespace
}  // namespace wiki
