// The HTTP server is mapped only when the channel is served: a call maps
// none of cpp-httplib, OpenSSL or brotli, and `serve` without its module
// stops with the module's name rather than crashing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/library_names.h"
#include "support/lone_executable.h"
#include "support/process.h"
#include "support/scratch_dir.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::Finished;
using testing::ScopedEnv;
using testing::ScratchDir;

// The server's libraries, by the start of their file names.
std::vector<std::string> server_libraries_in(const std::string& text) {
  return testing::libraries_named_in(text, {"libcpp-httplib", "libssl", "libcrypto", "libbrotli"});
}

class ServeModule : public ::testing::Test {
 protected:
  ScratchDir scratch_;
  ScopedEnv config_dir_{"TAVO_NOTES_CONFIG_DIR", (scratch_.path() / "config").c_str()};
  ScopedEnv xdg_{"XDG_CONFIG_HOME", (scratch_.path() / "xdg").c_str()};
  ScopedEnv no_color_{"NO_COLOR", "1"};
  const std::string root_ = (scratch_.path() / "wiki").string();
};

TEST_F(ServeModule, CallLoadsNoneOfTheServerLibraries) {
  Finished r = testing::run_to_end(
      {"/usr/bin/env", "LD_DEBUG=libs", DIDURAZIV_EXE, "call", "--root", root_, "wiki_root"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_NE(r.err.find("libsqlite3"), std::string::npos) << r.err;
  EXPECT_EQ(server_libraries_in(r.err), std::vector<std::string>{}) << r.err;
  EXPECT_EQ(r.err.find(DIDURAZIV_SERVE_MODULE), std::string::npos) << r.err;
}

TEST_F(ServeModule, ServeWithoutItStopsNamingTheFile) {
  const fs::path exe = testing::place_lone_executable(scratch_.path() / "bin");
  const fs::path module = exe.parent_path() / DIDURAZIV_SERVE_MODULE;
  Finished r = testing::run_to_end({exe.string(), "serve", "--root", root_});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string expected = "cannot load the serve module " + module.string() + ": ";
  EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
}

}  // namespace
}  // namespace wiki
