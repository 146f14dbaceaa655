// Runs one command of a table in process, as the dispatcher would, and shows
// its reply: the JSON text of a value, or "error: " and the message; and the
// fixture the command tests share: a wiki in a temporary folder with one
// command table to run against it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/index_fixture.h"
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

class CommandFixture : public IndexFixture {
 protected:
  explicit CommandFixture(std::vector<CommandEntry> table) : table_(std::move(table)) {}

  std::string run(std::string_view name, JsonValue arguments = JsonValue::object()) const {
    return run_command(table_, index_command_context(index()), name, std::move(arguments));
  }

  // The reply of a command that must succeed, as a value (null after the
  // failure it reports).
  JsonValue run_json(std::string_view name, JsonValue arguments = JsonValue::object()) const {
    const std::string reply = run(name, std::move(arguments));
    EXPECT_FALSE(reply.starts_with("error: ")) << reply;
    return JsonValue::parse(reply.starts_with("error: ") ? "null" : reply);
  }

 private:
  std::vector<CommandEntry> table_;
};

}  // namespace wiki::testing
