/*
 * Joins the wiki's commands with the desktop's own, settings and restart, into the table a
 * dispatcher runs. The desktop handlers reach their stores through DesktopServices, so a caller
 * can supply others than those of process_desktop_services.
 */
#include "desktop/application_commands.h"

#include <memory>

#include "desktop/settings/settings_commands.h"
#include "desktop/settings/settings_json.h"
#include "wiki_commands/args.h"
#include "wiki_commands/command_table.h"
#include "wiki_commands/reply.h"

namespace wiki {

// The stores are looked up when a command calls these functions, not when the table is built.
DesktopServices process_desktop_services(std::optional<std::vector<std::string>> command_line) {
  return DesktopServices{
      []() -> SettingsStore& { return *settings_store(); },
      []() -> CredentialStore& { return system_credential_store(); },
      Restarter{std::move(command_line), spawn_process},
  };
}

std::vector<CommandEntry> desktop_command_table(DesktopServices services) {
  // Shared by the handlers, which the table copies.
  auto shared = std::make_shared<const DesktopServices>(std::move(services));
  return {
      {"wiki_app_get_settings", CommandRun::kInline,
       [shared](const CommandArgs&) -> CommandReply {
         return wiki_app_get_settings(shared->settings());
       }},
      {"wiki_app_save_settings", CommandRun::kInline,
       [shared](const CommandArgs& args) -> CommandReply {
         // Arguments that do not parse as settings return their error here, before anything is
         // saved.
         WIKI_ASSIGN_OR_RETURN(StandaloneWikiSettings settings,
                               args.record<StandaloneWikiSettings>("settings"));
         return wiki_app_save_settings(shared->settings(), shared->credentials(),
                                       std::move(settings));
       }},
      {"wiki_app_settings_path", CommandRun::kInline,
       [](const CommandArgs&) -> CommandReply { return wiki_app_settings_path(); }},
      {"wiki_app_restart", CommandRun::kInline,
       [shared](const CommandArgs&) -> CommandReply {
         // Returns only when the new instance did not start.
         WIKI_TRY(restart_app(shared->restart));
         return ipc_null_response();
       }},
  };
}

std::vector<CommandEntry> application_command_table(DesktopServices services) {
  // The span's entries are const and belong to the wiki table, so they are copied; the desktop
  // entries are local and can be moved. The wiki's commands come first.
  std::span<const CommandEntry> wiki = wiki_command_table();
  std::vector<CommandEntry> table(wiki.begin(), wiki.end());
  std::vector<CommandEntry> desktop = desktop_command_table(std::move(services));
  table.insert(table.end(), std::make_move_iterator(desktop.begin()),
               std::make_move_iterator(desktop.end()));
  return table;
}

}  // namespace wiki
