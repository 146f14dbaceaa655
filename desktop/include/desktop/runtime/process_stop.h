// How start-up gives up: the message on standard error and exit code 101.
#pragma once

#include <string_view>

namespace wiki {

inline constexpr int kStartupFailureExitCode = 101;

// Writes `message` and a line break to standard error and ends the process
// with kStartupFailureExitCode; nothing else of the program runs.
[[noreturn]] void stop_process(std::string_view message);

}  // namespace wiki
