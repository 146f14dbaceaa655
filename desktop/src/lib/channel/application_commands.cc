/*
 * Gathers the command entries of each area into the one table that the Dispatcher takes over, and
 * adds two entries of its own, for restarting and for the state of the startup sync. The stores
 * and the restarter come in as DesktopServices and are split among the groups that need them.
 */
#include "desktop/channel/application_commands.h"

#include <initializer_list>
#include <memory>

#include "desktop/llm_http/llm_test_command.h"
#include "desktop/runtime/startup_gate.h"
#include "desktop/settings/settings_commands.h"
#include "wiki_commands/anchor_commands.h"
#include "wiki_commands/ask_commands.h"
#include "wiki_commands/attachment_commands.h"
#include "wiki_commands/block_commands.h"
#include "wiki_commands/folder_commands.h"
#include "wiki_commands/health_commands.h"
#include "wiki_commands/import_commands.h"
#include "wiki_commands/index_commands.h"
#include "wiki_commands/ingest_commands.h"
#include "wiki_commands/maintenance_commands.h"
#include "wiki_commands/media_commands.h"
#include "wiki_commands/page_commands.h"
#include "wiki_commands/page_file_commands.h"
#include "wiki_commands/reply.h"
#include "wiki_commands/review_commands.h"
#include "wiki_commands/root_command.h"
#include "wiki_commands/search_commands.h"
#include "wiki_commands/structure_commands.h"
#include "wiki_commands/workflow_commands.h"

namespace wiki {

// The two lambdas find their store on each call, so building the services does not touch either
// store.
DesktopServices process_desktop_services(std::optional<std::vector<std::string>> command_line) {
  return DesktopServices{
      []() -> SettingsStore& { return *settings_store(); },
      []() -> CredentialStore& { return system_credential_store(); },
      Restarter{std::move(command_line), spawn_process},
  };
}

// The handler must be copyable to sit in the table; sharing one const Restarter keeps those copies
// cheap.
std::vector<CommandEntry> restart_command_entries(Restarter restart) {
  // Shared by the handler's copies.
  auto shared = std::make_shared<const Restarter>(std::move(restart));
  return {
      {"wiki_app_restart", CommandRun::kInline,
       [shared](const CommandContext&, const CommandArgs&) -> CommandReply {
         // Returns only when the new instance did not start.
         WIKI_TRY(restart_app(*shared));
         return ipc_null_response();
       }},
  };
}

std::vector<CommandEntry> indexing_command_entries() {
  return {
      {"wiki_indexing", CommandRun::kInline,
       [](const CommandContext&, const CommandArgs&) -> CommandReply {
         // The reply is JSON text, so the bare words are the boolean itself. Being inline, it is
         // answered on the caller's thread and does not queue behind work in the pools.
         return std::string(startup_sync_running() ? "true" : "false");
       }},
  };
}

// Names must be unique across all groups, as the Dispatcher aborts the process on a repeated one.
std::vector<CommandEntry> application_command_table(DesktopServices services) {
  std::vector<CommandEntry> table;
  // Elements of an initializer list are const, so each group is copied into `entries`, and the
  // moves below empty only that copy. A group missing from this list leaves its commands answered
  // as not found.
  for (std::vector<CommandEntry> entries :
       {root_command_entries(),
        page_command_entries(),
        block_command_entries(),
        review_command_entries(),
        anchor_command_entries(),
        structure_command_entries(),
        media_command_entries(),
        attachment_command_entries(),
        import_command_entries(),
        ingest_command_entries(),
        search_command_entries(),
        folder_command_entries(),
        page_file_command_entries(),
        index_command_entries(),
        health_command_entries(),
        workflow_command_entries(),
        ask_command_entries(),
        maintenance_command_entries(),
        settings_command_entries(std::move(services.settings), std::move(services.credentials)),
        llm_test_command_entries(),
        restart_command_entries(std::move(services.restart)),
        indexing_command_entries()}) {
    table.insert(table.end(), std::make_move_iterator(entries.begin()),
                 std::make_move_iterator(entries.end()));
  }
  return table;
}

}  // namespace wiki
