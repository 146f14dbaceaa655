// The command table against the contract both halves are built from
// (contract/commands.json): the same names, each command reads the
// arguments the contract lists, in its order, with its types, and answers
// with a reply of the listed type, field by field. A command
// reads its arguments one at a time and fails at the first one missing or
// of the wrong type, so each argument is probed with the ones before it
// given: left out (a required one must be named missing) and sent with a
// value of another type (every listed one must be named invalid). A probe
// that gets past an argument shows that a value of the listed type was
// taken; for the last one a call with every argument shows it. The replies
// come from the real commands on a small wiki whose pages give every list
// of a reply at least one element.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desktop/channel/application_commands.h"
#include "desktop/llm_http/local_fallback.h"
#include "desktop/settings/settings_json.h"
#include "support/contract_types.h"
#include "support/index_fixture.h"
#include "support/scratch_dir.h"
#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_engine/llm/provider.h"
#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/records/search_json.h"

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
  const JsonValue doc = testing::read_contract_file();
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

  CommandReply call(const CommandEntry& entry, JsonValue arguments) const {
    CallPayload payload;
    payload.arguments = std::move(arguments);
    return entry.handler(index_command_context(index()), CommandArgs(entry.name, payload));
  }

  // The reply's message, or "" when the command succeeded.
  std::string failure_of(const CommandEntry& entry, JsonValue arguments) const {
    const CommandReply reply = call(entry, std::move(arguments));
    return reply.ok() ? "" : reply.error();
  }

  // The reply of the command named `name`, which must succeed; null after
  // the failure it reports.
  JsonValue reply_of(const std::string& name, JsonValue arguments) const {
    for (const CommandEntry& entry : table_) {
      if (entry.name != name) continue;
      const CommandReply reply = call(entry, std::move(arguments));
      EXPECT_TRUE(reply.ok()) << name << ": " << reply.error();
      return reply.ok() ? JsonValue::parse(reply.value()) : JsonValue();
    }
    ADD_FAILURE() << "no command " << name;
    return JsonValue();
  }

  // Outside the wiki root: the files the import and attach commands read.
  testing::ScratchDir outside_;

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

// The model, stood in by the built-in local answers, so that asking and
// planning answer with records whose lists are not empty.
class LocalAnswers : public LlmProvider {
 public:
  Result<LlmCompletion, std::string> complete(LlmRequest request) const override {
    return local_fallback_completion(request.kind, request.user_prompt);
  }
};

// A call of one command, with the arguments it is sampled with.
struct Sample {
  std::string command;
  JsonValue arguments;
};

TEST_F(CommandContract, EachReplyIsOfTheListedType) {
  write("pages/alpha.md",
        "---\ntitle: Alpha\n---\n# Alpha ^b-alphaaaa\n\n"
        "Links [[pages/beta]], ((b-betaaaaa)), ((b-missingg)) and #topic ^b-alphabbb\n\n"
        "status:: open\n\n![photo](alpha.assets/photo.png) ^b-alphaccc\n");
  write("pages/beta.md", "# Beta ^b-betaaaaa\n\nSee [[twin]] ^b-betabbbb\n\nOnce ^b-dupppppp\n");
  write("pages/gamma.md", "Twice ^b-dupppppp\n");
  write("pages/twin.md", "One twin ^b-twinaaaa\n");
  write("concepts/twin.md", "Other twin ^b-twinbbbb\n");
  write("pages/loose.md", "No anchor here\n");
  const std::string note = (outside_.path() / "note.md").string();
  std::ofstream(note) << "# Imported\n\nA note.\n";
  const std::string photo = (outside_.path() / "photo.png").string();
  std::ofstream(photo, std::ios::binary) << "\x89PNG\r\n\x1a\n";
  const std::string backup = (outside_.path() / "metadata.json").string();
  // The provider slot is the process's; each test runs in a process of
  // its own, so it is empty here.
  (void)set_llm_provider(std::make_shared<LocalAnswers>());
  const JsonValue settings = {
      {"wikiRoot", root().string()},
      {"language", "en"},
      {"llm",
       {{"enabled", false}, {"baseUrl", ""}, {"apiKey", ""}, {"model", ""}, {"temperature", 0.2}}}};

  // In order: what a later call reads is made by an earlier one, and the
  // calls that change or remove pages come last.
  std::vector<Sample> samples = {
      {"wiki_reindex", {{"full", true}}},
      {"wiki_indexing", JsonValue::object()},
      {"wiki_root", JsonValue::object()},
      {"wiki_set_block_meta",
       {{"blockId", "b-alphabbb"},
        {"update",
         {{"source", "llm_generated"},
          {"source_doc", "pages/beta.md"},
          {"confidence", 0.5},
          {"verification", "flagged"},
          {"model_id", "m"}}}}},
      {"wiki_set_block_meta",
       {{"blockId", "b-betaaaaa"}, {"update", {{"verification", "rejected"}}}}},
      {"wiki_set_property", {{"blockId", "b-betabbbb"}, {"key", "owner"}, {"value", "me"}}},
      {"wiki_list_pages", JsonValue::object()},
      {"wiki_get_page", {{"page", "pages/alpha.md"}}},
      {"wiki_read", {{"page", "pages/alpha.md"}}},
      {"wiki_list", {{"path", "pages"}}},
      {"wiki_outline", {{"page", "pages/alpha.md"}}},
      {"wiki_get_block", {{"id", "b-alphabbb"}, {"includeSubtree", true}}},
      {"wiki_backlinks", {{"target", "b-betaaaaa"}}},
      {"wiki_graph", JsonValue::object()},
      {"wiki_neighbors", {{"id", "b-alphabbb"}}},
      {"wiki_search", {{"query", {{"fts", "links"}}}}},
      {"wiki_query", {{"query", {{"tags", {"topic"}}}}}},
      {"wiki_search_unified", {{"query", {{"fts", "twin"}}}}},
      {"wiki_query_properties", {{"filters", {{{"key", "status"}}}}}},
      {"wiki_health", JsonValue::object()},
      {"wiki_stats", JsonValue::object()},
      {"wiki_dead_refs", JsonValue::object()},
      {"wiki_orphans", JsonValue::object()},
      {"wiki_ambiguous_links", JsonValue::object()},
      {"wiki_duplicate_anchors", JsonValue::object()},
      {"wiki_unanchored_pages", JsonValue::object()},
      {"wiki_review_queue", JsonValue::object()},
      {"wiki_review_history", {{"blockId", "b-alphabbb"}}},
      {"wiki_ask", {{"question", "twin"}}},
      {"wiki_app_get_settings", JsonValue::object()},
      {"wiki_app_settings_path", JsonValue::object()},
      {"wiki_app_save_settings", {{"settings", settings}}},
      {"wiki_export_metadata", {{"path", backup}}},
      {"wiki_import_metadata", {{"path", backup}, {"dryRun", true}}},
      {"wiki_write_block",
       {{"op",
         {{"page", "pages/beta.md"},
          {"position", {{"type", "last"}}},
          {"kind", "paragraph"},
          {"content", "New"},
          {"dry_run", true}}}}},
      {"wiki_update_block", {{"op", {{"block_id", "b-betabbbb"}, {"content", "Seen"}}}}},
      {"wiki_move_block",
       {{"op", {{"block_id", "b-betabbbb"}, {"position", {{"type", "first"}}}}}}},
      {"wiki_delete_block", {{"op", {{"block_id", "b-betabbbb"}, {"dry_run", true}}}}},
      {"wiki_attach_media", {{"page", "pages/alpha.md"}, {"sourcePath", photo}}},
      {"wiki_attach_media_bytes",
       {{"page", "pages/alpha.md"}, {"fileName", "two.png"}, {"bytes", {137, 80, 78, 71}}}},
      {"wiki_list_attachments", {{"page", "pages/alpha.md"}}},
      {"wiki_media_data_url", {{"page", "pages/alpha.md"}, {"path", "alpha.assets/photo.png"}}},
      {"wiki_rename_attachment",
       {{"page", "pages/alpha.md"},
        {"relativePath", "alpha.assets/two.png"},
        {"newName", "three.png"}}},
      {"wiki_delete_attachment",
       {{"page", "pages/alpha.md"}, {"relativePath", "alpha.assets/three.png"}}},
      {"wiki_import", {{"sourcePath", note}}},
      {"wiki_ingest", {{"sourcePath", note}}},
      {"wiki_ingest_start", {{"sourcePath", note}}},
      {"wiki_maintenance_start", JsonValue::object()},
      {"wiki_workflow_list", JsonValue::object()},
      {"wiki_write", {{"page", "pages/new.md"}, {"content", "Written\n"}}},
      {"wiki_replace_page", {{"page", "pages/new.md"}, {"content", "Replaced\n"}}},
      {"wiki_new_daily", JsonValue::object()},
      {"wiki_assign_anchors", {{"page", "pages/loose.md"}}},
      {"wiki_fix_duplicate_anchor", {{"anchor", "b-dupppppp"}}},
      {"wiki_rewrite_ref", {{"from", "twin"}, {"to", "pages/twin"}}},
      {"wiki_rename_page", {{"from", "pages/gamma.md"}, {"to", "pages/delta.md"}}},
      {"wiki_delete_page", {{"page", "pages/delta.md"}}},
  };
  const JsonValue contract = testing::read_contract_file();
  std::map<std::string, std::string> reply_types;
  for (const JsonValue& c : contract.at("commands")) {
    reply_types[c.at("name").get<std::string>()] = c.at("reply").get<std::string>();
  }
  std::set<std::string> sampled;
  std::string task;
  auto check = [&](const Sample& sample) {
    SCOPED_TRACE(sample.command);
    sampled.insert(sample.command);
    const JsonValue reply = reply_of(sample.command, sample.arguments);
    EXPECT_EQ(testing::type_mismatch(contract, reply_types[sample.command], reply), "")
        << reply.dump();
    if (sample.command == "wiki_maintenance_start") task = reply.value("id", "");
  };
  for (const Sample& sample : samples) check(sample);
  // The task's own calls, on the task the maintenance run left waiting.
  for (const char* command : {"wiki_workflow_status", "wiki_workflow_apply", "wiki_workflow_resume",
                              "wiki_workflow_cancel"}) {
    check({command, {{"taskId", task}}});
  }

  // Restarting ends the process and the model test calls the model's
  // server: neither runs here. Every other command is sampled above.
  const std::set<std::string> not_sampled = {"wiki_app_restart", "wiki_app_test_llm"};
  for (const auto& [name, type] : reply_types) {
    EXPECT_TRUE(sampled.contains(name) != not_sampled.contains(name)) << name;
  }
}

// A record's keys as its field table reads them, each with whether it may
// be left out.
template <typename R>
std::vector<std::pair<std::string, bool>> table_fields() {
  std::vector<std::pair<std::string, bool>> out;
  json_detail::each_field(RecordTraits<R>::fields, [&](std::size_t, const auto& f) {
    out.emplace_back(std::string(f.key), f.rule != FieldRule::kRequired);
    return true;
  });
  return out;
}

// The records the commands read are sent by the front end, so no reply
// shows them: their keys and which may be left out are held against the
// engine's field tables instead. InsertPos is a tagged value read by hand,
// not a field table.
TEST(CommandContractRecords, ArgumentRecordsHaveTheEnginesFields) {
  const std::map<std::string, std::vector<std::pair<std::string, bool>>> engine = {
      {"PropertyFilter", table_fields<PropertyFilter>()},
      {"SearchQuery", table_fields<SearchQuery>()},
      {"UnifiedSearchQuery", table_fields<UnifiedSearchQuery>()},
      {"BlockMetaUpdate", table_fields<BlockMetaUpdate>()},
      {"WriteBlockOp", table_fields<WriteBlockOp>()},
      {"UpdateBlockOp", table_fields<UpdateBlockOp>()},
      {"DeleteBlockOp", table_fields<DeleteBlockOp>()},
      {"MoveBlockOp", table_fields<MoveBlockOp>()},
      {"DesktopSettings", table_fields<StandaloneWikiSettings>()},
      {"LlmSettings", table_fields<StandaloneLlmSettings>()},
  };
  const JsonValue contract = testing::read_contract_file();
  std::set<std::string> read;
  for (const JsonValue& command : contract.at("commands")) {
    for (const JsonValue& arg : command.at("args")) {
      if (arg.contains("record")) read.insert(arg.at("record").get<std::string>());
      if (arg.value("item", "byte") != "byte") read.insert(arg.at("item").get<std::string>());
    }
  }
  for (const std::string& name : read) EXPECT_TRUE(engine.contains(name)) << name;
  for (const auto& [name, fields] : engine) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(contract.at("records").contains(name));
    std::vector<std::pair<std::string, bool>> listed;
    for (const JsonValue& field : contract.at("records").at(name)) {
      listed.emplace_back(field.at("name").get<std::string>(), field.value("optional", false));
    }
    EXPECT_EQ(listed, fields);
  }
}

}  // namespace
}  // namespace wiki
