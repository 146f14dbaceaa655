// The command dispatcher: the one entry from a face of the command channel
// (the window, `diduraziv call`, `diduraziv serve`) into the commands.
// The table, and the context every handler is given, are fixed when the
// dispatcher is made; a table with a name outside 8..25 bytes or a name
// listed twice stops the process there, in every build, with a line on
// standard error. A name is recognised by
// its length first, then byte for byte among the names of that length;
// a name outside 8..25 bytes is refused without comparison. A task command
// runs on a worker of the pool and answers later; a long command runs on a
// worker of the long lane (kLongWorkers of them, further calls queued
// there) and answers later; an inline command runs on the caller's thread
// and has answered when invoke returns. Ending the dispatcher ends the
// converters its commands still wait on, so its workers finish at once.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/runtime/worker_pool.h"
#include "wiki_commands/command.h"
#include "wiki_commands/command_context.h"

namespace wiki {

struct CommandCall {
  std::string name;
  CallPayload payload;
  // Called exactly once with the command's reply.
  std::function<void(CommandReply)> answer;
};

class Dispatcher {
 public:
  static constexpr std::size_t kMinNameLength = 8;
  static constexpr std::size_t kMaxNameLength = 25;

  // Workers of the long lane: enough for a few imports at once, and never
  // taken from the pool.
  static constexpr std::size_t kLongWorkers = 4;

  Dispatcher(std::vector<CommandEntry> table, CommandContext context, std::size_t workers);
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Starts or runs the command named by the call and gives true; gives
  // false, leaving the call untouched, when no command has that name.
  bool invoke(CommandCall& call);

 private:
  const CommandEntry* find(std::string_view name) const;

  std::vector<CommandEntry> table_;
  const CommandContext context_;
  // Indices into table_, by name length.
  std::array<std::vector<std::size_t>, kMaxNameLength + 1> by_length_;
  WorkerPool pool_;
  WorkerPool long_lane_;
};

// The shell's answer to a name no command has.
std::string command_not_found_text(std::string_view name);

// The shell's part of a call: invoke, or answer "Command {} not found".
void answer_call(Dispatcher& dispatcher, CommandCall call);

// Answers one call and waits for its reply (the headless faces).
CommandReply call_and_wait(Dispatcher& dispatcher, std::string name, CallPayload payload);

}  // namespace wiki
