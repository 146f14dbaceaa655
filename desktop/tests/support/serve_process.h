// `diduraziv serve` started in the background on a free port, with the
// port and the token read from the line it prints first, once its start-up
// sync is over (serve prints its address while the sync runs).
#pragma once

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/process.h"

namespace wiki::testing {

struct ServeProcess {
  std::unique_ptr<Background> process;  // null when it did not start
  int port = 0;
  std::string token;
};

// Adds a test failure and gives no process when the first line does not
// come or is not the URL with its token. Inline: the executable's path is
// known only to the test binary.
inline ServeProcess start_serve(const std::filesystem::path& root) {
  ServeProcess serve;
  auto process = std::make_unique<Background>(
      std::vector<std::string>{DIDURAZIV_EXE, "serve", "--port", "0", "--root", root.string()});
  // Generous: the machine may be busy.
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
  // A command that reads the index is answered only after the sync.
  httplib::Client client("127.0.0.1", serve.port);
  client.set_read_timeout(std::chrono::seconds(60));
  httplib::Result synced = client.Post("/ipc/wiki_list_pages", {{"X-Diduraziv-Token", serve.token}},
                                       "{}", "application/json");
  if (!synced || synced->status != 200) {
    ADD_FAILURE() << "serve did not answer after its start-up sync";
    return serve;
  }
  serve.process = std::move(process);
  return serve;
}

}  // namespace wiki::testing
