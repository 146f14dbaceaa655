#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/channel/application_commands.h"
#include "desktop/channel/dispatcher.h"
#include "desktop/faces/call_arguments.h"
#include "desktop/faces/headless.h"
#include "desktop/runtime/logging.h"
#include "desktop/runtime/setup_hook.h"
#include "desktop/runtime/startup_sync.h"

namespace wiki {
namespace {

void write_line(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

// The engine opens on the command's first use of it, and the start-up sync
// then brings the index in line with the files before the command reads
// it, so a call sees the pages as they are on disk. A command that never
// needs the engine (wiki_root, the settings) neither opens nor syncs it. A
// failed sync only warns, as in the other faces.
CommandContext synced_on_first_use(CommandContext context) {
  auto synced = std::make_shared<std::once_flag>();
  return CommandContext(
      [context, synced]() -> Result<const WikiIndex*, std::string> {
        WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
        std::call_once(*synced, [&context] {
          startup_sync_thread([&context] { return run_startup_sync_with(context); });
        });
        return index;
      },
      [context] { return context.root(); });
}

CommandContext call_context(const CallMode& mode) {
  return synced_on_first_use(mode.root ? named_root_command_context(*mode.root)
                                       : process_command_context());
}

// A stop signal ends the call at once, and with it the converters it may
// be waiting on (wait_for_stop ends them), which would otherwise outlive it.
void stop_on_signal() {
  install_stop_signals();
  std::thread([] {
    wait_for_stop();
    _exit(1);
  }).detach();
}

}  // namespace

int run_call_face(const CallMode& mode) {
  init_headless_logging();
  stop_on_signal();
  Result<CallPayload, std::string> payload = parse_call_arguments(mode.arguments);
  if (!payload.ok()) {
    write_line(stderr, payload.error());
    return 1;
  }
  // The engine's language-model steps reach the same provider as in the
  // window; it reads the settings only when a step asks it.
  register_llm_provider(make_desktop_llm_provider());
  Dispatcher dispatcher(application_command_table(process_desktop_services(std::nullopt)),
                        call_context(mode), default_worker_count());
  CommandReply reply = call_and_wait(dispatcher, mode.command, std::move(payload).value());
  if (!reply.ok()) {
    write_line(stderr, reply.error());
    return 1;
  }
  write_line(stdout, reply.value());
  return 0;
}

}  // namespace wiki
