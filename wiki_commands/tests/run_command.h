// Runs one command of a table in process, as the dispatcher would, and shows
// its reply: the JSON text of a value, or "error: " and the message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/command.h"
#include "wiki_commands/command_context.h"

namespace wiki::testing {

inline std::string run_command(const std::vector<CommandEntry>& table,
                               const CommandContext& context, std::string_view name,
                               JsonValue arguments = JsonValue::object()) {
  for (const CommandEntry& entry : table) {
    if (entry.name != name) continue;
    CallPayload payload;
    payload.arguments = std::move(arguments);
    CommandReply reply = entry.handler(context, CommandArgs(name, payload));
    return reply.ok() ? reply.value() : "error: " + reply.error();
  }
  ADD_FAILURE() << "no command " << name;
  return "";
}

}  // namespace wiki::testing
