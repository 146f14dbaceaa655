#include "desktop/modules/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include <fmt/format.h>

#include "desktop/runtime/restart.h"

namespace wiki {
namespace {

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

std::string module_beside_executable(std::string_view file) {
  std::string folder = executable_folder();
  if (!folder.ends_with('/')) folder += '/';
  return folder + std::string(file);
}

Result<void*, std::string> open_module(const std::string& path, std::string_view what,
                                       const char* entry) {
  // Every symbol is bound now, so a module that does not fit this executable
  // fails here, with its name, rather than in the middle of its work.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return failure(fmt::format("cannot load the {} {}: {}", what, path,
                               reason != nullptr ? reason : "unknown error"));
  }
  void* address = ::dlsym(handle, entry);
  // A library without the entry stays mapped: unloading one that cannot be
  // unloaded (GTK) would end the process.
  if (address == nullptr) {
    return failure(fmt::format("the {} {} has no entry {}", what, path, entry));
  }
  return address;
}

}  // namespace wiki
