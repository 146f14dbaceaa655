// The front end's files as the build embedded them (DIDURAZIV_ASSET_DIR).
// Inline: the folder is known only to the test binary.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace wiki::testing {

inline std::string built_asset(std::string_view path) {
  std::ifstream in(std::filesystem::path(DIDURAZIV_ASSET_DIR) / path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace wiki::testing
