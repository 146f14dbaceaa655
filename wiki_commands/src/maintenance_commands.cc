/*
 * Starts a maintenance run: optional arguments fill a MaintenanceWorkflowRequest, run_maintenance
 * carries it out on the context's index, and the resulting task is the reply. The first step that
 * fails ends the command with its failure.
 */
#include "wiki_commands/maintenance_commands.h"

#include <optional>
#include <string>

#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/records/maintenance_request.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/workflow/maintenance_run.h"

namespace wiki {
namespace {

CommandReply wiki_maintenance_start_command(const CommandContext& context,
                                            const CommandArgs& args) {
  MaintenanceWorkflowRequest request;
  WIKI_ASSIGN_OR_RETURN(request.instructions, args.optional_text("instructions"));
  WIKI_ASSIGN_OR_RETURN(std::optional<bool> auto_apply, args.optional_flag("autoApply"));
  WIKI_ASSIGN_OR_RETURN(std::optional<bool> full_reindex, args.optional_flag("fullReindex"));
  // Both flags are opt-in: a call without arguments asks for no automatic application and no full
  // reindex.
  request.auto_apply = auto_apply.value_or(false);
  request.full_reindex = full_reindex.value_or(false);
  // Fetched after the arguments, so a malformed argument is reported even when there is no index
  // to work on.
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(WikiWorkflowTask task, as_message(run_maintenance(*index, request)));
  return ipc_response(task);
}

}  // namespace

std::vector<CommandEntry> maintenance_command_entries() {
  return {{"wiki_maintenance_start", CommandRun::kTask, wiki_maintenance_start_command}};
}

}  // namespace wiki
