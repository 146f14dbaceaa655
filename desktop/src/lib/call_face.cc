/*
 * Runs one command from the command line without a window: parses its arguments, waits for the
 * dispatcher's reply, and writes a result to stdout with exit code 0 or an error to stderr with
 * exit code 1.
 */
#include <cstdio>
#include <string>

#include "desktop/application_commands.h"
#include "desktop/call_arguments.h"
#include "desktop/dispatcher.h"
#include "desktop/headless.h"
#include "desktop/logging.h"
#include "wiki_engine/util/environment.h"

namespace wiki {
namespace {

void write_line(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

int run_call_face(const CallMode& mode) {
  init_headless_logging();
  // Done before the dispatcher starts its workers, because changing the environment while other
  // threads read it is a race.
  if (mode.root) set_env_var("TAVO_WIKI_ROOT", *mode.root);

  Result<CallPayload, std::string> payload = parse_call_arguments(mode.arguments);
  if (!payload.ok()) {
    write_line(stderr, payload.error());
    return 1;
  }
  Dispatcher dispatcher(application_command_table(process_desktop_services(std::nullopt)),
                        default_worker_count());
  CommandReply reply = call_and_wait(dispatcher, mode.command, std::move(payload).value());
  if (!reply.ok()) {
    write_line(stderr, reply.error());
    return 1;
  }
  write_line(stdout, reply.value());
  return 0;
}

}  // namespace wiki
