/*
 * Starts the desktop program and picks its face: a window when the environment names a display,
 * otherwise a served channel. Logging is set up first, then come the settings store, the check of
 * the embedded front end and the dispatcher, which both faces use. Both also go through setup_app,
 * but the window face receives it as a callback, while serving finishes it before the channel
 * opens.
 */
#include "desktop/runtime/desktop_main.h"

#include <cstdlib>
#include <optional>

#include "desktop/channel/application_commands.h"
#include "desktop/channel/dispatcher.h"
#include "desktop/faces/headless.h"
#include "desktop/faces/window_face.h"
#include "desktop/runtime/app_context.h"
#include "desktop/runtime/logging.h"
#include "desktop/runtime/process_stop.h"
#include "desktop/runtime/setup_hook.h"
#include "desktop/runtime/startup_gate.h"
#include "desktop/runtime/startup_threads.h"
#include "desktop/runtime/worker_pool.h"
#include "desktop/settings/settings_store.h"

namespace wiki {
namespace {

// An empty value counts as unset.
bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Both faces resolve the embedded files by path; the context is built only
// so that start-up stops when the front end has no start page.
void build_context_or_stop() {
  // Filled by the callback, so it is still empty if that never ran. The outer result must
  // therefore be checked before this one is read.
  std::optional<Result<AppContext, std::string>> built;
  Result<void, std::string> ran = run_on_large_stack([&built] { built = build_app_context(); });
  if (!ran.ok()) stop_process(ran.error());
  if (!built->ok()) stop_process(app_context_failure_text(built->error()));
}

}  // namespace

bool display_available() { return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"); }

int run_desktop(const std::vector<std::string>& command_line) {
  init_desktop_logging();
  const bool window = display_available();
  if (!window) {
    // Serving takes its stop signals.
    install_stop_signals();
  }

  const std::shared_ptr<SettingsStore> store = settings_store();
  build_context_or_stop();
  Dispatcher dispatcher(application_command_table(process_desktop_services(command_line)),
                        after_startup_sync(process_command_context()), default_worker_count());

  if (window) {
    // The window face gets a pointer to the local dispatcher, while the callback holds its own
    // share of the store.
    WindowStart start{&dispatcher, [store](std::function<void()> place_main_window) {
                        SetupSteps steps = default_setup_steps();
                        steps.place_main_window = std::move(place_main_window);
                        return setup_app(*store, steps);
                      }};
    return run_window_face(start);
  }

  if (Result<void, std::string> set_up = setup_app(*store, default_setup_steps()); !set_up.ok()) {
    stop_process(setup_failure_text(set_up.error()));
  }
  return serve_channel(ServeMode{}, dispatcher);
}

}  // namespace wiki
