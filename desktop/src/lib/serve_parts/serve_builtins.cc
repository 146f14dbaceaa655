#include "desktop/serve_parts/serve_builtins.h"

#include <deque>
#include <mutex>
#include <string>

#include "desktop/shell/app_config.h"
#include "desktop/shell/capabilities.h"
#include "wiki_engine/json/writer.h"

namespace wiki {
namespace {

constexpr std::string_view kStandInPrefix = "plugin:stand-in|";

struct StandIn {
  std::mutex mu;
  std::deque<JsonValue> open_answers;    // guarded by mu
  std::optional<std::string> clipboard;  // guarded by mu
};

// Built on the first call and shared by the whole process, so queued answers and the clipboard
// last from one call to the next.
StandIn& stand_in() {
  static StandIn state;
  return state;
}

// The named argument, or null when the call does not carry it.
JsonValue argument(const CallPayload& payload, const char* key) {
  const JsonValue& args = payload.arguments;
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it != args.end() ? *it : JsonValue();
}

CommandReply json_reply(const JsonValue& value) { return to_json_text(value); }

bool is_window_operation(std::string_view command) {
  for (std::string_view name :
       {"minimize", "toggle_maximize", "internal_toggle_maximize", "close", "start_dragging"}) {
    // 14 is the length of "plugin:window|". The size test forces a whole-name match:
    // "plugin:window|close" has 5 + 14 = 19 characters, while "plugin:window|xclose" has 20 and
    // fails.
    if (command.size() == name.size() + 14 && command.starts_with("plugin:window|") &&
        command.ends_with(name))
      return true;
  }
  return false;
}

}  // namespace

std::optional<CommandReply> answer_serve_builtin(std::string_view command,
                                                 const CallPayload& payload) {
  if (!shell::is_builtin_command(command)) return std::nullopt;
  StandIn& s = stand_in();
  std::lock_guard lock(s.mu);

  if (command == "plugin:stand-in|queue_open") {
    s.open_answers.push_back(argument(payload, "answer"));
    return json_reply(nullptr);
  }
  if (command == "plugin:stand-in|clipboard") {
    return json_reply(s.clipboard ? JsonValue(*s.clipboard) : JsonValue());
  }
  if (command.starts_with(kStandInPrefix)) return failure(shell::acl_refusal_text(command));
  if (!shell::builtin_permitted(command, shell::kMainWindow.label, true)) {
    return failure(shell::acl_refusal_text(command));
  }
  if (command == "plugin:dialog|open") {
    // With nothing queued, the fixed answer goes out as it is, not through json_reply.
    if (s.open_answers.empty()) return CommandReply(std::string(kBrowserPickAnswer));
    JsonValue answer = std::move(s.open_answers.front());
    s.open_answers.pop_front();
    return json_reply(answer);
  }
  if (command == "plugin:clipboard-manager|write_text") {
    JsonValue text = argument(payload, "text");
    // A missing or non-string text stores an empty string, so a later read gives "" and no longer
    // null.
    s.clipboard = text.is_string() ? text.get<std::string>() : std::string();
    return json_reply(nullptr);
  }
  if (is_window_operation(command)) return json_reply(nullptr);
  return failure(shell::unavailable_builtin_text(command));
}

}  // namespace wiki
