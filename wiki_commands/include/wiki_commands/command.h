// One command of the command channel: its name, where it runs and its
// handler. A handler reads its named arguments, does its work on what the
// context gives and answers with the reply's JSON text or with a message
// text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "wiki_engine/json/value.h"
#include "wiki_engine/util/result.h"

namespace wiki {

class CommandArgs;
class CommandContext;

// What a call carries: one JSON object of named arguments, or raw bytes,
// which no command reads by key.
struct CallPayload {
  JsonValue arguments = JsonValue::object();
  bool raw_bytes = false;
};

// The JSON text of the command's value, or the message text of its failure.
using CommandReply = Result<std::string, std::string>;

using CommandHandler =
    std::function<CommandReply(const CommandContext& context, const CommandArgs& args)>;

enum class CommandRun {
  kTask,    // on a worker of the pool; engine and network work live here
  kInline,  // on the caller's thread, before the dispatcher returns
  // On a worker of a lane of its own: a call that waits on an outside
  // program (a converter) for as long as its time limit, so that however
  // many such calls wait, the pool's workers stay free for the others.
  kLong,
};

struct CommandEntry {
  std::string_view name;
  CommandRun run = CommandRun::kTask;
  CommandHandler handler;
};

}  // namespace wiki
