// `diduraziv serve` started in the background on a free port, with the
// port and the token read from the line it prints first.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/process.h"

namespace wiki::testing {

struct ServeProcess {
  std::unique_ptr<Background> process;  // null when it did not start
  int port = 0;
  std::string token;
};

// Adds a test failure and gives no process when the first line does not
// come or is not the URL with its token.
ServeProcess start_serve(const std::filesystem::path& root);

}  // namespace wiki::testing
