#include "desktop/modules/window_module_loader.h"

#include <string_view>

#include "desktop/modules/module_loader.h"

namespace wiki {
namespace {

// The build names the file (DIDURAZIV_WINDOW_MODULE_FILE), so it cannot
// drift from the target that makes it.
constexpr std::string_view kModuleFile = DIDURAZIV_WINDOW_MODULE_FILE;
constexpr std::string_view kWhat = "window module";

}  // namespace

std::string window_module_path() { return module_beside_executable(kModuleFile); }

Result<const shell::WindowModule*, std::string> load_window_module(const std::string& path) {
  return load_module_table<shell::WindowModule>(
      path, kWhat, shell::kWindowModuleEntry, [](const shell::WindowModule& module) {
        return module.run_window_app != nullptr && module.post_to_main != nullptr;
      });
}

}  // namespace wiki
