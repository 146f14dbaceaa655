// The application's command table, joined here from each command file's
// own entries: the wiki commands, which run as tasks, and the desktop
// commands (settings and restart), which run inline on the caller's thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/runtime/restart.h"
#include "desktop/settings/credential_store.h"
#include "desktop/settings/settings_store.h"
#include "wiki_commands/command.h"

namespace wiki {

// What the desktop commands work on. The getters are called only when a
// command needs them, so a face that never touches the settings never
// loads them.
struct DesktopServices {
  std::function<SettingsStore&()> settings;
  std::function<CredentialStore&()> credentials;
  Restarter restart;
};

// The process-wide settings store, the system credential store and a
// restart with `command_line` (none: the process cannot restart).
DesktopServices process_desktop_services(std::optional<std::vector<std::string>> command_line);

// wiki_app_restart: starts the application again and ends this process;
// answers only when the new instance did not start.
std::vector<CommandEntry> restart_command_entries(Restarter restart);

// wiki_indexing: true while the start-up sync runs. Inline, so it answers
// however many index commands wait.
std::vector<CommandEntry> indexing_command_entries();

std::vector<CommandEntry> application_command_table(DesktopServices services);

}  // namespace wiki
