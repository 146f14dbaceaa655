#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "desktop/channel/application_commands.h"
#include "desktop/channel/dispatcher.h"
#include "desktop/faces/headless.h"
#include "desktop/modules/serve_module.h"
#include "desktop/runtime/logging.h"
#include "desktop/runtime/setup_hook.h"
#include "desktop/runtime/startup_gate.h"
#include "desktop/runtime/startup_sync.h"
#include "wiki_engine/extract/child_processes.h"
#include "wiki_engine/util/environment.h"

namespace wiki {
namespace {

using namespace std::chrono_literals;

// SIGINT and SIGTERM run a handler that writes one byte to a pipe, which a
// waiting thread reads to stop the server; no other work runs in the
// handler. Masking the signals instead is not enough: libraries start
// threads of their own before main (the web engine's allocator does), and a
// signal delivered to one of those would end the process.
int g_stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
  const char byte = 1;
  const ssize_t ignored = ::write(g_stop_pipe[1], &byte, 1);
  (void)ignored;
}

}  // namespace

void wait_for_stop() {
  char byte;
  while (::read(g_stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  // A connection waiting on a converter would hold the stop up until the
  // converter's time limit; the converters end with the application.
  end_child_processes();
}

void wake_stop_waiter() { on_stop_signal(0); }

void install_stop_signals() {
  if (g_stop_pipe[0] >= 0) return;
  if (::pipe2(g_stop_pipe, O_CLOEXEC) != 0) return;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int run_serve_face(const ServeMode& mode, const std::vector<std::string>& command_line) {
  init_headless_logging();
  if (mode.root) set_env_var("TAVO_WIKI_ROOT", *mode.root);
  install_stop_signals();
  // The language-model steps reach the window's provider: with no model
  // configured, the local fallback answers, so a browser sees what the
  // window shows.
  register_llm_provider(make_desktop_llm_provider());
  // The address comes at once; what reads the index waits for the sync, so
  // a script or a browser sees the wiki as it is on disk. A failed sync
  // only warns.
  start_startup_sync(run_startup_sync);
  Dispatcher dispatcher(application_command_table(process_desktop_services(command_line)),
                        after_startup_sync(process_command_context()), default_worker_count());
  return serve_channel(mode, dispatcher);
}

int serve_channel(const ServeMode& mode, Dispatcher& dispatcher) {
  install_stop_signals();
  static const Result<const ServeModule*, std::string> loaded =
      load_serve_module(serve_module_path());
  if (!loaded.ok()) {
    std::fprintf(stderr, "%s\n", loaded.error().c_str());
    return 1;
  }
  return (*loaded)->serve_channel(mode, dispatcher);
}

}  // namespace wiki
