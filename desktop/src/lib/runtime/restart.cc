#include "desktop/runtime/restart.h"

#include <spawn.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <string_view>

namespace wiki {
namespace {

// Closes the owned spawn objects on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// The running executable's path now. Started through the link itself, the
// new process would be listed under the link's name, "exe"; the link stays
// the fallback when the file is gone.
std::string resolved_executable(const std::string& exe) {
  if (exe != kSelfExecutable) return exe;
  char path[PATH_MAX];
  const ssize_t n = ::readlink(kSelfExecutable, path, sizeof path);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof path)) return exe;
  const std::string_view resolved(path, static_cast<std::size_t>(n));
  if (resolved.ends_with(" (deleted)")) return exe;
  return std::string(resolved);
}

}  // namespace

Result<void, std::string> spawn_process(const std::string& exe,
                                        const std::vector<std::string>& argv) {
  SpawnSetup setup;
  // The new instance starts with nothing blocked and the stop signals at
  // their defaults, whatever the libraries of this one left behind, and
  // without this process's listening socket.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  int rc = posix_spawnattr_setsigmask(&setup.attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  if (rc == 0) {
    rc = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (rc != 0) return failure(std::string(std::strerror(rc)));

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const std::string path = resolved_executable(exe);
  rc = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, args.data(), environ);
  if (rc != 0) return failure(std::string(std::strerror(rc)));
  return {};
}

Result<void, std::string> restart_app(const Restarter& restarter) {
  if (!restarter.command_line || restarter.command_line->empty()) {
    return failure(
        std::string("failed to restart app: a single call has no application to restart"));
  }
  Result<void, std::string> spawned = restarter.spawn(kSelfExecutable, *restarter.command_line);
  if (!spawned.ok()) return failure("failed to restart app: " + spawned.error());
  _exit(0);
}

}  // namespace wiki
