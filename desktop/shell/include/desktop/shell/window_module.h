// The window is a module of its own, loaded only when a window opens: GTK and
// WebKitGTK are some 180 libraries, and mapping them would cost every
// headless call (`call`, `serve`) more than the call itself. The application
// reaches the module through one entry that gives this table.
#pragma once

#include <chrono>
#include <functional>

#include "desktop/shell/window_app.h"

namespace wiki::shell {

struct WindowModule {
  int (*run_window_app)(const ShellConfig& config);
  void (*post_to_main)(std::function<void()> job, std::chrono::milliseconds delay);
};

// The name the application looks the entry up by.
inline constexpr const char* kWindowModuleEntry = "diduraziv_window_module";

}  // namespace wiki::shell

// The module's only exported symbol; the table lives as long as the module.
extern "C" const wiki::shell::WindowModule* diduraziv_window_module();
