/*
 * Ends the process either with a start-up failure message on stderr or with a given exit code.
 */
#include "desktop/runtime/process_stop.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/runtime/startup_gate.h"

namespace wiki {

void stop_process(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  _exit(kStartupFailureExitCode);
}

void end_process(int code) {
  if (!startup_sync_running()) std::exit(code);
  // _exit skips exit handlers and static destructors, which could pull objects from under the
  // running sync, so the loggers and streams are flushed by hand.
  spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

}  // namespace wiki
