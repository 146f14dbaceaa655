/*
 * Checks the permission table and the rules around it: its exact make-up by plugin, commands that
 * must pass, near misses that must not, and the binding to window and origin. The tests use the
 * public functions alone and need no window or page.
 */
#include "desktop/shell/capabilities.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace wiki::shell {
namespace {

TEST(Capabilities, TableHoldsExactlyTheHundredGrantedCommands) {
  auto table = permitted_builtin_commands();
  // A set drops duplicates, so equal sizes prove that no name is listed twice.
  std::set<std::string_view> distinct(table.begin(), table.end());
  EXPECT_EQ(table.size(), 100u);
  EXPECT_EQ(distinct.size(), table.size());
  std::map<std::string_view, int> per_plugin;
  for (std::string_view name : table) {
    ASSERT_TRUE(is_builtin_command(name)) << name;
    auto bar = name.find('|');
    ASSERT_NE(bar, std::string_view::npos) << name;
    // Takes what lies between the prefix and the bar: "plugin:window|close" counts towards
    // "window".
    ++per_plugin[name.substr(kBuiltinPrefix.size(), bar - kBuiltinPrefix.size())];
  }
  // The counts add up to 100. A command swapped for another of the same plugin would go unnoticed
  // here; the two lists below catch some of those cases.
  const std::map<std::string_view, int> expected = {
      {"app", 8},     {"clipboard-manager", 1},
      {"dialog", 3},  {"event", 4},
      {"image", 5},   {"menu", 22},
      {"path", 8},    {"resources", 1},
      {"tray", 12},   {"webview", 4},
      {"window", 32},
  };
  EXPECT_EQ(per_plugin, expected);
}

TEST(Capabilities, PermittedFromTheMainWindowOfTheAppOrigin) {
  for (std::string_view name :
       {"plugin:window|toggle_maximize", "plugin:window|minimize", "plugin:window|close",
        "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
        "plugin:window|is_maximized", "plugin:clipboard-manager|write_text", "plugin:dialog|open",
        "plugin:dialog|save", "plugin:dialog|message", "plugin:app|version", "plugin:path|join",
        "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:webview|internal_toggle_devtools"}) {
    EXPECT_TRUE(builtin_permitted(name, "main", true)) << name;
  }
}

// Besides commands outside the grant, the list has a bare prefix, an empty command name, a
// trailing space and a capital letter, which would pass if matching were by prefix or ignored
// case.
TEST(Capabilities, RefusedCommandsNameThemselvesInTheRefusal) {
  for (std::string_view name :
       {"plugin:window|maximize", "plugin:window|unmaximize", "plugin:window|set_title",
        "plugin:window|set_size", "plugin:clipboard-manager|read_text",
        "plugin:clipboard-manager|clear", "plugin:clipboard-manager|write_html",
        "plugin:app|app_hide", "plugin:app|app_show", "plugin:app|set_app_theme",
        "plugin:webview|create_webview_window", "plugin:dialog|ask", "plugin:window|",
        "plugin:", "plugin:window|close ", "plugin:Window|close"}) {
    EXPECT_FALSE(builtin_permitted(name, "main", true)) << name;
  }
  EXPECT_EQ(acl_refusal_text("plugin:window|set_title"),
            "Command plugin:window|set_title not allowed by ACL");
}

// The same command is granted to "main" from the application's origin, so each refusal here is due
// to the one argument that differs.
TEST(Capabilities, GrantIsBoundToTheWindowAndTheAppOrigin) {
  EXPECT_FALSE(builtin_permitted("plugin:window|close", "settings", true));
  EXPECT_FALSE(builtin_permitted("plugin:window|close", "", true));
  EXPECT_FALSE(builtin_permitted("plugin:window|close", "main", false));
}

TEST(Capabilities, ApplicationCommandsAreNotBuiltins) {
  EXPECT_FALSE(is_builtin_command("wiki_list_pages"));
  EXPECT_FALSE(is_builtin_command("wiki_app_restart"));
  EXPECT_FALSE(is_builtin_command("plugin"));
  EXPECT_TRUE(is_builtin_command("plugin:anything"));
}

}  // namespace
}  // namespace wiki::shell
