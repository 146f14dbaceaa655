// `diduraziv` without arguments run as a process, in a scratch
// configuration folder and without a display: the wiki root check stopping
// start-up, and the front end served with its URL printed while the
// start-up sync opens the index.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::Background;
using testing::Finished;
using testing::ScopedEnv;
using testing::ScratchDir;

class DesktopStart : public ::testing::Test {
 protected:
  ScratchDir scratch_;
  ScopedEnv config_dir_{"TAVO_NOTES_CONFIG_DIR", (scratch_.path() / "config").c_str()};
  ScopedEnv xdg_{"XDG_CONFIG_HOME", (scratch_.path() / "xdg").c_str()};
  ScopedEnv display_{"DISPLAY", nullptr};
  ScopedEnv wayland_{"WAYLAND_DISPLAY", nullptr};
  ScopedEnv no_color_{"NO_COLOR", "1"};
  ScopedEnv wiki_root_{"TAVO_WIKI_ROOT", nullptr};
};

TEST_F(DesktopStart, AWikiRootNamingAFileStopsWithExitCode101) {
  const fs::path file = scratch_.path() / "not-a-folder";
  std::ofstream(file) << "x";
  wiki_root_.set(file.c_str());

  Finished r = testing::run_to_end({DIDURAZIV_EXE});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err.rfind("Failed to setup app: error encountered during setup hook: "
                        "failed to create wiki root " +
                            file.string() + ": ",
                        0),
            0u)
      << r.err;
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(DesktopStart, WithoutADisplayServesTheFrontEndOnTheSettingsRoot) {
  const fs::path root = scratch_.path() / "wiki root";
  wiki_root_.set(root.c_str());

  Background app({DIDURAZIV_EXE});
  std::optional<std::string> line;
  const std::regex url(R"(http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{32})");
  // Log lines share standard output with the URL.
  for (int i = 0; i < 20; ++i) {
    line = app.read_line(std::chrono::seconds(10));
    if (!line || std::regex_match(*line, url)) break;
  }
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(std::regex_match(*line, url)) << *line;
  EXPECT_TRUE(fs::is_directory(root));
  // The start-up sync runs on its own thread and opens the index.
  const fs::path db = root / ".index" / "wiki.db";
  for (int i = 0; i < 500 && !fs::exists(db); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(fs::exists(db));
  EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace wiki
