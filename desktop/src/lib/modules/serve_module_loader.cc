#include <string_view>

#include "desktop/modules/module_loader.h"
#include "desktop/modules/serve_module.h"

namespace wiki {
namespace {

// Named by the build, as the window module is.
constexpr std::string_view kModuleFile = DIDURAZIV_SERVE_MODULE_FILE;

}  // namespace

std::string serve_module_path() { return module_beside_executable(kModuleFile); }

Result<const ServeModule*, std::string> load_serve_module(const std::string& path) {
  return load_module_table<ServeModule>(
      path, "serve module", kServeModuleEntry,
      [](const ServeModule& module) { return module.serve_channel != nullptr; });
}

}  // namespace wiki
