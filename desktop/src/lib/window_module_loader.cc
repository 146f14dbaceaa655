/*
 * Finds the window module beside the executable, opens it and fetches its table of functions
 * through one exported entry.
 */
#include "desktop/window_module_loader.h"

#include <string_view>

#include <fmt/format.h>

#include "desktop/module_loader.h"

namespace wiki {
namespace {

// The build names the file (DIDURAZIV_WINDOW_MODULE_FILE), so it cannot
// drift from the target that makes it.
constexpr std::string_view kModuleFile = DIDURAZIV_WINDOW_MODULE_FILE;
constexpr std::string_view kWhat = "window module";

}  // namespace

std::string window_module_path() { return module_beside_executable(kModuleFile); }

Result<const shell::WindowModule*, std::string> load_window_module(const std::string& path) {
  auto address = open_module(path, kWhat, shell::kWindowModuleEntry);
  if (!address.ok()) return failure(address.error());
  using Entry = const shell::WindowModule* (*)();
  const shell::WindowModule* module = reinterpret_cast<Entry>(*address)();
  // A null table, or one lacking either function, is refused here, so callers can use both without
  // checking. The message is the same in all three cases.
  if (module == nullptr || module->run_window_app == nullptr || module->post_to_main == nullptr) {
    return failure(
        fmt::format("the {} {} has no entry {}", kWhat, path, shell::kWindowModuleEntry));
  }
  return module;
}

}  // namespace wiki
