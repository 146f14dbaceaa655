// How the process ends: start-up giving up (the message on standard error
// and exit code 101), and a face that has returned.
#pragma once

#include <string_view>

namespace wiki {

inline constexpr int kStartupFailureExitCode = 101;

// Writes `message` and a line break to standard error and ends the process
// with kStartupFailureExitCode; nothing else of the program runs.
[[noreturn]] void stop_process(std::string_view message);

// Ends the process with `code` once a face has returned. The start-up sync
// runs on a detached thread and uses the index and the loggers; while it
// still runs, destroying those statics under it would crash the process,
// so it ends without running them. The sync's open transaction then rolls
// back as after any stop, and SQLite keeps the index whole.
[[noreturn]] void end_process(int code);

}  // namespace wiki
