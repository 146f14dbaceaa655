// A fixture whose settings folders live in a scratch folder: the base
// folder is <scratch>/config, the home <scratch>/home, and the settings
// variables start unset.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"

namespace wiki::testing {

class SettingsEnvTest : public ::testing::Test {
 protected:
  std::filesystem::path base() const { return scratch_.path() / "config"; }

  static void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  ScratchDir scratch_;
  ScopedEnv xdg_{"XDG_CONFIG_HOME", base().c_str()};
  ScopedEnv home_{"HOME", (scratch_.path() / "home").c_str()};
  ScopedEnv config_dir_{"TAVO_NOTES_CONFIG_DIR", nullptr};
  ScopedEnv wiki_root_{"TAVO_WIKI_ROOT", nullptr};
};

}  // namespace wiki::testing
