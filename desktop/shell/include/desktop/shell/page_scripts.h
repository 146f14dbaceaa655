// The scripts the shell puts into every page of the window before the page's
// own scripts run: the shell's page-side API, published as the global object
// `__DIDURAZIV__`, and the clipboard and dialog APIs, which attach themselves
// to that object only when it exists. They grant nothing: every call goes
// through the command scheme and its checks.
#pragma once

#include <array>
#include <string_view>

namespace wiki::shell {

// The attribute that marks an element as a handle for moving the window: a
// single press on it starts a move, a double press toggles maximised.
inline constexpr std::string_view kDragRegionAttribute = "data-drag-region";

// In injection order: the shell's API, the clipboard's, the dialogs'.
std::array<std::string_view, 3> page_scripts();

}  // namespace wiki::shell
