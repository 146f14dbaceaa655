/*
 * Holds back index access while the startup sync runs. One flag under a mutex is raised before the
 * sync and lowered after it, which wakes the waiters. When no sync has begun, waiting returns at
 * once.
 */
#include "desktop/runtime/startup_gate.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace wiki {
namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable over;
  bool running = false;
};

Gate& gate() {
  // Never destroyed: a detached sync thread may end after main returns.
  static Gate* const g = new Gate;
  return *g;
}

}  // namespace

void begin_startup_sync() {
  std::lock_guard lock(gate().mutex);
  gate().running = true;
}

void end_startup_sync() {
  {
    std::lock_guard lock(gate().mutex);
    gate().running = false;
  }
  gate().over.notify_all();
}

bool startup_sync_running() {
  std::lock_guard lock(gate().mutex);
  return gate().running;
}

void wait_for_startup_sync() {
  std::unique_lock lock(gate().mutex);
  gate().over.wait(lock, [] { return !gate().running; });
}

// Only index() waits; root() answers during the sync. The sync itself must use an unwrapped
// context, or it would wait for its own end.
CommandContext after_startup_sync(CommandContext inner) {
  return CommandContext(
      [inner]() {
        wait_for_startup_sync();
        return inner.index();
      },
      [inner]() { return inner.root(); });
}

}  // namespace wiki
