/*
 * Turns the arguments of two commands into one IngestRunRequest, has run_ingest carry it out and
 * replies with the task it gives back. The commands differ in which request fields they fill and
 * meet in run_ingest_command. Arguments are read before the index is fetched, so a bad argument is
 * what gets reported when both would fail.
 */
#include "wiki_commands/ingest_commands.h"

#include <optional>
#include <string>

#include "ingest_run.h"
#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/records/workflow.h"

namespace wiki {
namespace {

CommandReply run_ingest_command(const CommandContext& context, IngestRunRequest request) {
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(WikiWorkflowTask task, run_ingest(*index, request));
  return ipc_response(task);
}

CommandReply wiki_ingest_start_command(const CommandContext& context, const CommandArgs& args) {
  IngestRunRequest request;
  WIKI_ASSIGN_OR_RETURN(request.source_path, args.text("sourcePath"));
  WIKI_ASSIGN_OR_RETURN(request.instructions, args.optional_text("instructions"));
  WIKI_ASSIGN_OR_RETURN(std::optional<bool> auto_apply, args.optional_flag("autoApply"));
  // An absent flag counts as false, and the run then ends with the task unapplied.
  request.auto_apply = auto_apply.value_or(false);
  return run_ingest_command(context, std::move(request));
}

CommandReply wiki_ingest_command(const CommandContext& context, const CommandArgs& args) {
  IngestRunRequest request;
  WIKI_ASSIGN_OR_RETURN(request.source_path, args.text("sourcePath"));
  // The fields not read here keep their defaults: no instructions and no automatic application.
  return run_ingest_command(context, std::move(request));
}

}  // namespace

std::vector<CommandEntry> ingest_command_entries() {
  return {
      {"wiki_ingest", CommandRun::kLong, wiki_ingest_command},
      {"wiki_ingest_start", CommandRun::kLong, wiki_ingest_start_command},
  };
}

}  // namespace wiki
