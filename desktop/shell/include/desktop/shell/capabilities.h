// The built-in commands page script may call ("plugin:" + plug-in + "|" +
// command), fixed before the window opens. Everything else that starts with
// "plugin:" is refused; other names are the application's own commands and
// go to the dispatcher unchecked.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace wiki::shell {

inline constexpr std::string_view kBuiltinPrefix = "plugin:";

bool is_builtin_command(std::string_view command);

// Every permitted built-in command, full names, in plug-in order.
std::span<const std::string_view> permitted_builtin_commands();

// True when `command` is permitted for a call from the window `window_label`
// whose page is of the application's own origin. The grant is bound to the
// main window alone.
bool builtin_permitted(std::string_view command, std::string_view window_label,
                       bool from_app_origin);

// "Command {} not allowed by ACL"
std::string acl_refusal_text(std::string_view command);

// "Command {} is not available in this shell": permitted, but nothing here
// implements it.
std::string unavailable_builtin_text(std::string_view command);

}  // namespace wiki::shell
