// The shell's built-in commands ("plugin:…") as `diduraziv serve` answers
// them: a scripted stand-in, since a headless server has no window, no file
// chooser and no clipboard. The window never uses it; it answers its
// built-ins itself.
//
//   plugin:dialog|open                  the oldest answer a test queued (a
//                                       path, a list of paths or null), or
//                                       kBrowserPickAnswer when none is left:
//                                       the page then asks the browser's own
//                                       file input
//   plugin:clipboard-manager|write_text keeps the `text` argument; answers null
//   plugin:window|minimize, toggle_maximize, internal_toggle_maximize,
//   close, start_dragging               null
// and two controls for tests, on the same channel and behind the same token:
//   plugin:stand-in|queue_open          queues the `answer` argument for the
//                                       next plugin:dialog|open
//   plugin:stand-in|clipboard           the text last written, or null
// Any other built-in the window permits gets "Command {} is not available in
// this shell"; one it does not permit "Command {} not allowed by ACL".
#pragma once

#include <optional>
#include <string_view>

#include "wiki_commands/command.h"

namespace wiki {

inline constexpr std::string_view kBrowserPickAnswer = R"({"pick":"browser"})";

// The reply to `command` when it is a built-in name; none for the
// application's own commands, which go to the dispatcher. Thread-safe: the
// stand-in's state is one per process.
std::optional<CommandReply> answer_serve_builtin(std::string_view command,
                                                 const CallPayload& payload);

}  // namespace wiki
