// The built-in commands the shell itself answers: window operations and
// queries, the application's identity, file and message dialogs, the
// clipboard. The permission check has been made before these run.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/shell/call.h"
#include "shell_state.h"

namespace wiki::shell {

// Answers through `reply` exactly once, at once or when a dialog closes.
void run_builtin_command(ShellState& state, const std::string& command, const nlohmann::json& args,
                         std::function<void(CallReply)> reply);

}  // namespace wiki::shell
