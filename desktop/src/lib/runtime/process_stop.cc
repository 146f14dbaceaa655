#include "desktop/runtime/process_stop.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace wiki {

void stop_process(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  _exit(kStartupFailureExitCode);
}

}  // namespace wiki
