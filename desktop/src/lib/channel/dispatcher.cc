#include "desktop/channel/dispatcher.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "desktop/runtime/logging.h"

#include "wiki_commands/args.h"
#include "wiki_engine/extract/child_processes.h"
#include "wiki_engine/util/debug_quote.h"

namespace wiki {
namespace {

CommandReply run_command(const CommandEntry& entry, const CommandContext& context,
                         const CommandCall& call) {
  CommandArgs args(call.name, call.payload);
  CommandReply reply = entry.handler(context, args);
  // Names only: arguments and replies may carry page text or settings.
  target_logger(kCommandsLogTarget)
      ->debug("command {} {}", call.name, reply.ok() ? "answered" : "failed");
  return reply;
}

// A bad table is a programming error that no caller can mend: the process
// stops, saying which entry is wrong.
[[noreturn]] void refuse_table(const std::string& why) {
  std::fprintf(stderr, "command table: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}

// Checked in every build, before any worker starts: a name outside the
// bounds would index past the by-length lists, and a repeated name would
// never be reached.
std::vector<CommandEntry> checked_table(std::vector<CommandEntry> table) {
  std::set<std::string_view> seen;
  for (const CommandEntry& entry : table) {
    const std::string_view name = entry.name;
    if (name.size() < Dispatcher::kMinNameLength || name.size() > Dispatcher::kMaxNameLength) {
      refuse_table(fmt::format("name {} has {} bytes, outside {}..{}", quote_debug(name),
                               name.size(), Dispatcher::kMinNameLength,
                               Dispatcher::kMaxNameLength));
    }
    if (!seen.insert(name).second) {
      refuse_table(fmt::format("name {} is listed twice", quote_debug(name)));
    }
  }
  return table;
}

}  // namespace

Dispatcher::Dispatcher(std::vector<CommandEntry> table, CommandContext context, std::size_t workers)
    : table_(checked_table(std::move(table))),
      context_(std::move(context)),
      pool_(workers),
      long_lane_(kLongWorkers) {
  for (std::size_t i = 0; i < table_.size(); ++i) by_length_[table_[i].name.size()].push_back(i);
}

Dispatcher::~Dispatcher() {
  // The pools run their queued jobs before they go; none may wait on a
  // converter's time limit.
  end_child_processes();
}

const CommandEntry* Dispatcher::find(std::string_view name) const {
  if (name.size() < kMinNameLength || name.size() > kMaxNameLength) return nullptr;
  for (std::size_t i : by_length_[name.size()]) {
    if (table_[i].name == name) return &table_[i];
  }
  return nullptr;
}

bool Dispatcher::invoke(CommandCall& call) {
  const CommandEntry* entry = find(call.name);
  if (entry == nullptr) return false;
  if (entry->run == CommandRun::kInline) {
    call.answer(run_command(*entry, context_, call));
    return true;
  }
  // The job owns the call; the entry and the context live as long as the
  // dispatcher, whose pool finishes every job before they go.
  WorkerPool& lane = entry->run == CommandRun::kLong ? long_lane_ : pool_;
  lane.post(
      [this, entry, task = std::move(call)] { task.answer(run_command(*entry, context_, task)); });
  return true;
}

std::string command_not_found_text(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

void answer_call(Dispatcher& dispatcher, CommandCall call) {
  if (!dispatcher.invoke(call)) call.answer(failure(command_not_found_text(call.name)));
}

CommandReply call_and_wait(Dispatcher& dispatcher, std::string name, CallPayload payload) {
  std::promise<CommandReply> reply;
  std::future<CommandReply> replied = reply.get_future();
  answer_call(dispatcher, CommandCall{std::move(name), std::move(payload),
                                      [&reply](CommandReply r) { reply.set_value(std::move(r)); }});
  return replied.get();
}

}  // namespace wiki
