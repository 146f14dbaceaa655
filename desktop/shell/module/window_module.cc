/*
 * Hands the application a table of two window functions through one exported C entry point.
 */
#include "desktop/shell/window_module.h"

extern "C" __attribute__((visibility("default"))) const wiki::shell::WindowModule*
diduraziv_window_module() {
  static constexpr wiki::shell::WindowModule kModule{wiki::shell::run_window_app,
                                                     wiki::shell::post_to_main};
  return &kModule;
}
