// Restarting the application: a new instance of the running executable with
// the command line this process was started with, then an immediate exit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wiki_engine/util/result.h"

namespace wiki {

// The executable of the running process, whatever its name on disk now.
inline constexpr char kSelfExecutable[] = "/proc/self/exe";

// Starts `exe` with `argv` (argv[0] first) and does not wait for it;
// kSelfExecutable runs by the path it names, with argv[0] unchanged. The
// new process starts with default signal handling, no blocked signals and
// none of this process's descriptors but standard input, output and error.
// Fails with the system's error text.
using SpawnProcess = std::function<Result<void, std::string>(const std::string& exe,
                                                             const std::vector<std::string>& argv)>;
Result<void, std::string> spawn_process(const std::string& exe,
                                        const std::vector<std::string>& argv);

struct Restarter {
  // The process's own command line, program name first; none where the
  // process is not an application that can come back (a single call).
  std::optional<std::vector<std::string>> command_line;
  SpawnProcess spawn = spawn_process;
};

// Spawns the new instance and ends this process with exit code 0 at once,
// running nothing of the program's own. Returns only when the new instance
// could not be started: "failed to restart app: {}".
Result<void, std::string> restart_app(const Restarter& restarter);

}  // namespace wiki
