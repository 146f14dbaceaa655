// The window libraries are mapped only when a window opens: the headless
// faces run without GTK and WebKitGTK, and the window face loads them from
// the window module beside the executable, stopping start-up with the
// module's name when it cannot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/library_names.h"
#include "support/lone_executable.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/serve_process.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::Finished;
using testing::ScopedEnv;
using testing::ScratchDir;

// The libraries of the window, by the start of their file names.
std::vector<std::string> window_libraries_in(const std::string& text) {
  return testing::libraries_named_in(
      text, {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk"});
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch configuration and wiki root, so no face reads this user's.
class WindowLibraries : public ::testing::Test {
 protected:
  ScratchDir scratch_;
  ScopedEnv config_dir_{"TAVO_NOTES_CONFIG_DIR", (scratch_.path() / "config").c_str()};
  ScopedEnv xdg_{"XDG_CONFIG_HOME", (scratch_.path() / "xdg").c_str()};
  ScopedEnv wiki_root_{"TAVO_WIKI_ROOT", (scratch_.path() / "wiki").c_str()};
  ScopedEnv no_color_{"NO_COLOR", "1"};
};

TEST_F(WindowLibraries, CallLoadsNone) {
  // The dynamic loader lists every library it loads on standard error.
  Finished r = testing::run_to_end({"/usr/bin/env", "LD_DEBUG=libs", DIDURAZIV_EXE, "call",
                                    "--root", (scratch_.path() / "wiki").string(), "wiki_root"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The listing is there: the index's own library is in it.
  ASSERT_NE(r.err.find("libsqlite3"), std::string::npos) << r.err;
  EXPECT_EQ(window_libraries_in(r.err), std::vector<std::string>{}) << r.err;
}

TEST_F(WindowLibraries, ServeMapsNone) {
  testing::ServeProcess serve = testing::start_serve(scratch_.path() / "wiki");
  ASSERT_NE(serve.process, nullptr);
  // Listening, with the start-up sync done: everything it loads is mapped.
  const std::string maps =
      read_text(fs::path("/proc") / std::to_string(serve.process->pid()) / "maps");
  ASSERT_NE(maps.find("libsqlite3"), std::string::npos) << maps;
  EXPECT_EQ(window_libraries_in(maps), std::vector<std::string>{}) << maps;
  EXPECT_EQ(serve.process->stop(), 0);
}

// A library this test has mapped, by the start of its file name.
std::optional<fs::path> mapped_library(std::string_view name) {
  std::istringstream maps(read_text("/proc/self/maps"));
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const fs::path file = line.substr(slash);
    if (file.filename().string().starts_with(name)) return file;
  }
  return std::nullopt;
}

// The executable alone in a folder of its own, its module placed beside it
// case by case, started where a window would open.
class WindowModule : public WindowLibraries {
 protected:
  const fs::path folder_ = scratch_.path() / "bin";
  const fs::path exe_ = testing::place_lone_executable(folder_);
  const fs::path module_ = folder_ / DIDURAZIV_WINDOW_MODULE;
  // Never opened: the module fails before any display is looked at.
  ScopedEnv display_{"DISPLAY", ":99"};
  ScopedEnv wayland_{"WAYLAND_DISPLAY", nullptr};
};

TEST_F(WindowModule, OneThatCannotBeLoadedStopsStartUpNamingTheFile) {
  const std::optional<fs::path> other_library = mapped_library("libm.so");
  ASSERT_TRUE(other_library.has_value());
  const std::string cannot_load = "cannot load the window module " + module_.string() + ": ";
  struct Case {
    std::string what;
    std::function<void()> place;  // puts the module (or none) beside the executable
    std::string message;          // the start of standard error's last line
  };
  const std::vector<Case> cases = {
      {"missing", [] {}, cannot_load},
      {"not a library", [&] { std::ofstream(module_, std::ios::binary) << "no ELF file\n"; },
       cannot_load},
      {"a library without the entry", [&] { fs::copy_file(*other_library, module_); },
       "the window module " + module_.string() + " has no entry diduraziv_window_module\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(module_);
    c.place();
    Finished r = testing::run_to_end({exe_.string()});
    // Stopped as start-up stops, not ended by a signal.
    EXPECT_EQ(r.exit_code, 101) << r.err;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_EQ(window_libraries_in(r.err), std::vector<std::string>{}) << r.err;
  }
}

}  // namespace
}  // namespace wiki
