// The handlers of the three schemes: app (the embedded front end), ipc (the
// command channel) and asset (local files within the scope).
#pragma once

#include <webkit2/webkit2.h>

#include "shell_state.h"

namespace wiki::shell {

// Registers the schemes on `context` (secure; ipc and asset CORS-enabled).
// `state` must outlive the context's use of them.
void register_schemes(WebKitWebContext* context, ShellState& state);

}  // namespace wiki::shell
