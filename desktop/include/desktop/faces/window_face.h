// The window face: the GTK window with the front end, its command channel
// answered by the dispatcher. Everything around it (logging, settings,
// context, the setup hook's body) is made ready by the desktop start-up.
#pragma once

#include <functional>
#include <string>

#include "desktop/channel/dispatcher.h"
#include "wiki_engine/util/result.h"

namespace wiki {

struct WindowStart {
  Dispatcher* dispatcher = nullptr;
  // The setup hook: called once on the main thread when the loop is ready
  // and the window "main" exists, given the placement of that window (now
  // and again 250 ms later). Its failure ends the process.
  std::function<Result<void, std::string>(std::function<void()> place_main_window)> setup;
};

// Runs the window until its last window closes and gives the exit code.
int run_window_face(const WindowStart& start);

}  // namespace wiki
