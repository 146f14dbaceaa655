/*
 * Launches serve on a port the system picks and learns port and token from its first output line.
 * The child is handed over only once that line has matched; on an earlier return the local owner
 * goes out of scope, which stops it and leaves the caller a null process.
 */
#include "support/serve_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <vector>

namespace wiki::testing {

ServeProcess start_serve(const std::filesystem::path& root) {
  ServeProcess serve;
  auto process = std::make_unique<Background>(
      std::vector<std::string>{DIDURAZIV_EXE, "serve", "--port", "0", "--root", root.string()});
  // Generous: the machine may be busy, and the start-up sync runs first.
  std::optional<std::string> line = process->read_line(std::chrono::seconds(20));
  if (!line) {
    ADD_FAILURE() << "serve printed no address";
    return serve;
  }
  std::smatch m;
  if (!std::regex_match(*line, m,
                        std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))"))) {
    ADD_FAILURE() << "unexpected first line: " << *line;
    return serve;
  }
  serve.port = std::stoi(m[1]);
  serve.token = m[2];
  serve.process = std::move(process);
  return serve;
}

}  // namespace wiki::testing
