// A copy of the built executable (a hard link where it can be) alone in a
// folder of its own, so a test can place the modules beside it case by case.
#pragma once

#include <filesystem>
#include <system_error>

namespace wiki::testing {

// Gives the executable's path inside `folder`, which it creates.
inline std::filesystem::path place_lone_executable(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  const fs::path exe = folder / fs::path(DIDURAZIV_EXE).filename();
  std::error_code linked;
  fs::create_hard_link(DIDURAZIV_EXE, exe, linked);
  if (linked) fs::copy_file(DIDURAZIV_EXE, exe);
  return exe;
}

}  // namespace wiki::testing
