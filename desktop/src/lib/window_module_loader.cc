#include "desktop/window_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string_view>

#include <fmt/format.h>

#include "desktop/restart.h"

namespace wiki {
namespace {

// The build names the file (DIDURAZIV_WINDOW_MODULE_FILE), so it cannot
// drift from the target that makes it.
constexpr std::string_view kModuleFile = DIDURAZIV_WINDOW_MODULE_FILE;

std::string executable_folder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink(kSelfExecutable, path, sizeof path);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof path)) return ".";
  std::string_view resolved(path, static_cast<std::size_t>(n));
  // A rebuilt executable still lies in the folder it was started from.
  if (resolved.ends_with(" (deleted)"))
    resolved.remove_suffix(std::string_view(" (deleted)").size());
  const std::size_t slash = resolved.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(resolved.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace

std::string window_module_path() {
  std::string folder = executable_folder();
  if (!folder.ends_with('/')) folder += '/';
  return folder + std::string(kModuleFile);
}

Result<const shell::WindowModule*, std::string> load_window_module(const std::string& path) {
  // Every symbol is bound now, so a module that does not fit this executable
  // fails here, with its name, rather than in the middle of the window.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return failure(fmt::format("cannot load the window module {}: {}", path,
                               reason != nullptr ? reason : "unknown error"));
  }
  using Entry = const shell::WindowModule* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, shell::kWindowModuleEntry));
  const shell::WindowModule* module = entry != nullptr ? entry() : nullptr;
  if (module == nullptr || module->run_window_app == nullptr || module->post_to_main == nullptr) {
    ::dlclose(handle);
    return failure(
        fmt::format("the window module {} has no entry {}", path, shell::kWindowModuleEntry));
  }
  return module;
}

}  // namespace wiki
