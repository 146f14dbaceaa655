// The command table against the contract both halves are built from
// (contract/commands.json): the same names, and each command reads the
// arguments the contract lists, in its order, with its types. A command
// reads its arguments one at a time and fails at the first one missing or
// of the wrong type, so each argument is probed with the ones before it
// given: left out (a required one must be named missing) and sent with a
// value of another type (every listed one must be named invalid). A probe
// that gets past an argument shows that a value of the listed type was
// taken; for the last one a call with every argument shows it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/channel/application_commands.h"
#include "support/index_fixture.h"
#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"

namespace wiki {
namespace {

struct ContractArg {
  std::string name;
  std::string type;  // string, boolean, count, record, list
  bool required = false;
};

struct ContractCommand {
  std::string name;
  std::vector<ContractArg> args;
};

std::vector<ContractCommand> read_contract() {
  std::ifstream in(DIDURAZIV_CONTRACT_FILE, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const JsonValue doc = JsonValue::parse(text.str());
  std::vector<ContractCommand> commands;
  for (const JsonValue& c : doc.at("commands")) {
    ContractCommand command{c.at("name").get<std::string>(), {}};
    for (const JsonValue& a : c.at("args")) {
      command.args.push_back({a.at("name").get<std::string>(), a.at("type").get<std::string>(),
                              a.at("required").get<bool>()});
    }
    commands.push_back(std::move(command));
  }
  return commands;
}

// A value of the argument's own type that no command refuses before it
// has read the arguments after it. Records and lists come last in every
// command, so they never need one.
JsonValue fitting_value(const ContractArg& arg) {
  if (arg.type == "boolean") return false;
  if (arg.type == "count") return 1;
  return "pages/contract.md";
}

JsonValue other_type_value(const ContractArg& arg) {
  if (arg.type == "count" || arg.type == "boolean") return "seven";
  return 7;  // a string, a record or a list
}

class CommandContract : public testing::IndexFixture {
 protected:
  std::vector<CommandEntry> table_ = application_command_table(
      DesktopServices{[this]() -> SettingsStore& { return settings_; },
                      [this]() -> CredentialStore& { return credentials_; },
                      Restarter{std::nullopt, spawn_process}});

  // The reply's message, or "" when the command succeeded.
  std::string failure_of(const CommandEntry& entry, JsonValue arguments) const {
    CallPayload payload;
    payload.arguments = std::move(arguments);
    const CommandReply reply =
        entry.handler(index_command_context(index()), CommandArgs(entry.name, payload));
    return reply.ok() ? "" : reply.error();
  }

 private:
  MemoryCredentialStore credentials_;
  SettingsStore settings_{default_settings()};
};

TEST_F(CommandContract, NamesTheCommandsOfTheTable) {
  std::set<std::string> in_table;
  for (const CommandEntry& entry : table_) in_table.insert(std::string(entry.name));
  std::set<std::string> in_contract;
  for (const ContractCommand& command : read_contract()) in_contract.insert(command.name);
  EXPECT_EQ(in_table, in_contract);
}

TEST_F(CommandContract, EachCommandReadsTheListedArgumentsInOrder) {
  std::map<std::string, const CommandEntry*> by_name;
  for (const CommandEntry& entry : table_) by_name[std::string(entry.name)] = &entry;
  for (const ContractCommand& command : read_contract()) {
    SCOPED_TRACE(command.name);
    auto found = by_name.find(command.name);
    ASSERT_NE(found, by_name.end());
    const CommandEntry& entry = *found->second;
    JsonValue given = JsonValue::object();
    for (const ContractArg& arg : command.args) {
      SCOPED_TRACE(arg.name);
      const std::string invalid =
          "invalid args `" + arg.name + "` for command `" + command.name + "`";
      if (arg.required) {
        EXPECT_EQ(
            failure_of(entry, given),
            invalid_args_error(arg.name, command.name, missing_key_error(command.name, arg.name)));
      }
      JsonValue wrong = given;
      wrong[arg.name] = other_type_value(arg);
      EXPECT_TRUE(failure_of(entry, wrong).starts_with(invalid)) << failure_of(entry, wrong);
      given[arg.name] = fitting_value(arg);
    }
    if (command.args.empty()) continue;
    const ContractArg& last = command.args.back();
    if (last.type == "record" || last.type == "list") continue;
    EXPECT_FALSE(failure_of(entry, given).starts_with("invalid args `" + last.name + "`"))
        << failure_of(entry, given);
  }
}

}  // namespace
}  // namespace wiki
