// `diduraziv` without arguments: the application.
//
// Start-up, in order: logging to standard output; the settings loaded into
// the process-wide store; the application context built on a thread with
// an 8 MiB stack; the dispatcher over the whole command table. With a
// display, the window runs the setup hook once it is ready; otherwise the
// setup hook runs at once and the front end is served as `diduraziv serve`
// serves it, its URL on standard output.
// A start-up failure writes its message to standard error and exits 101.
#pragma once

#include <string>
#include <vector>

namespace wiki {

// `command_line` is the process's own, program name first; a restart
// starts it again.
int run_desktop(const std::vector<std::string>& command_line);

// DISPLAY or WAYLAND_DISPLAY holds a non-empty text.
bool display_available();

}  // namespace wiki
