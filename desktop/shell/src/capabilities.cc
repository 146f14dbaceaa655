/*
 * Decides which built-in commands a page may call. A command name is first recognised by its
 * prefix, and builtin_permitted() then grants it when the call comes from the application's
 * origin, from the main window, and names an entry of one fixed table. The table is built and
 * sorted at compile time, so there is nothing to initialise and no state that changes later. The
 * two text functions word the answers for commands that are refused or unavailable.
 */
#include "desktop/shell/capabilities.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "desktop/shell/app_config.h"

namespace wiki::shell {
namespace {

// The union of the commands allowed by the grant: the core default sets
// (app, event, image, menu, path, resources, tray, webview and the read-only
// window queries), the four window operations close / minimize /
// start_dragging / toggle_maximize, the clipboard's write_text and the
// dialog defaults message / open / save. Kept sorted for the lookup.
constexpr auto kPermitted = [] {
  // The size must match the list. A surplus name does not compile, but a missing one leaves an
  // empty string_view in the table, which sorts to the front and would count as a permitted
  // command.
  std::array<std::string_view, 100> names = {
      "plugin:app|shell_version",  // the version of the shell itself
      "plugin:app|bundle_type",
      "plugin:app|identifier",
      "plugin:app|name",
      "plugin:app|register_listener",
      "plugin:app|remove_listener",
      "plugin:app|supports_multiple_windows",
      "plugin:app|version",
      "plugin:clipboard-manager|write_text",
      "plugin:dialog|message",
      "plugin:dialog|open",
      "plugin:dialog|save",
      "plugin:event|emit",
      "plugin:event|emit_to",
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:image|from_bytes",
      "plugin:image|from_path",
      "plugin:image|new",
      "plugin:image|rgba",
      "plugin:image|size",
      "plugin:menu|append",
      "plugin:menu|create_default",
      "plugin:menu|get",
      "plugin:menu|insert",
      "plugin:menu|is_checked",
      "plugin:menu|is_enabled",
      "plugin:menu|items",
      "plugin:menu|new",
      "plugin:menu|popup",
      "plugin:menu|prepend",
      "plugin:menu|remove",
      "plugin:menu|remove_at",
      "plugin:menu|set_accelerator",
      "plugin:menu|set_as_app_menu",
      "plugin:menu|set_as_help_menu_for_nsapp",
      "plugin:menu|set_as_window_menu",
      "plugin:menu|set_as_windows_menu_for_nsapp",
      "plugin:menu|set_checked",
      "plugin:menu|set_enabled",
      "plugin:menu|set_icon",
      "plugin:menu|set_text",
      "plugin:menu|text",
      "plugin:path|basename",
      "plugin:path|dirname",
      "plugin:path|extname",
      "plugin:path|is_absolute",
      "plugin:path|join",
      "plugin:path|normalize",
      "plugin:path|resolve",
      "plugin:path|resolve_directory",
      "plugin:resources|close",
      "plugin:tray|get_by_id",
      "plugin:tray|new",
      "plugin:tray|remove_by_id",
      "plugin:tray|set_icon",
      "plugin:tray|set_icon_as_template",
      "plugin:tray|set_icon_with_as_template",
      "plugin:tray|set_menu",
      "plugin:tray|set_show_menu_on_left_click",
      "plugin:tray|set_temp_dir_path",
      "plugin:tray|set_title",
      "plugin:tray|set_tooltip",
      "plugin:tray|set_visible",
      "plugin:webview|get_all_webviews",
      "plugin:webview|internal_toggle_devtools",
      "plugin:webview|webview_position",
      "plugin:webview|webview_size",
      "plugin:window|activity_name",
      "plugin:window|available_monitors",
      "plugin:window|close",
      "plugin:window|current_monitor",
      "plugin:window|cursor_position",
      "plugin:window|get_all_windows",
      "plugin:window|inner_position",
      "plugin:window|inner_size",
      "plugin:window|internal_toggle_maximize",
      "plugin:window|is_always_on_top",
      "plugin:window|is_closable",
      "plugin:window|is_decorated",
      "plugin:window|is_enabled",
      "plugin:window|is_focused",
      "plugin:window|is_fullscreen",
      "plugin:window|is_maximizable",
      "plugin:window|is_maximized",
      "plugin:window|is_minimizable",
      "plugin:window|is_minimized",
      "plugin:window|is_resizable",
      "plugin:window|is_visible",
      "plugin:window|minimize",
      "plugin:window|monitor_from_point",
      "plugin:window|outer_position",
      "plugin:window|outer_size",
      "plugin:window|primary_monitor",
      "plugin:window|scale_factor",
      "plugin:window|scene_identifier",
      "plugin:window|start_dragging",
      "plugin:window|theme",
      "plugin:window|title",
      "plugin:window|toggle_maximize",
  };
  // The list above is grouped for reading and is not in order: shell_version stands before
  // bundle_type. binary_search needs sorted input, so without this step it could miss names that
  // are present.
  std::sort(names.begin(), names.end());
  return names;
}();

}  // namespace

// Looks at the prefix alone: "plugin:anything" is a built-in command by this test, yet it is not
// in the table and so is not permitted.
bool is_builtin_command(std::string_view command) { return command.starts_with(kBuiltinPrefix); }

// The span points into static storage, so it stays valid for callers, and it lists the names in
// sorted order rather than as written above.
std::span<const std::string_view> permitted_builtin_commands() { return kPermitted; }

bool builtin_permitted(std::string_view command, std::string_view window_label,
                       bool from_app_origin) {
  // Origin and window are both required before the name matters; the main window showing a page of
  // another origin gets nothing.
  if (!from_app_origin || window_label != kMainWindow.label) return false;
  // The match is exact, including case and spaces, so "plugin:window|close" passes while
  // "plugin:Window|close" does not. There are no wildcards; each new command needs its own entry.
  return std::binary_search(kPermitted.begin(), kPermitted.end(), command);
}

std::string acl_refusal_text(std::string_view command) {
  return fmt::format("Command {} not allowed by ACL", command);
}

// Worded differently from the refusal above, so that a caller can tell an unavailable command from
// one that was not granted.
std::string unavailable_builtin_text(std::string_view command) {
  return fmt::format("Command {} is not available in this shell", command);
}

}  // namespace wiki::shell
