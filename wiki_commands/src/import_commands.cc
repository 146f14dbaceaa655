/*
 * Imports a source into the wiki and replies with the import's result record. The source path is
 * required and goes to the engine as received. Its entry is marked `kLong`, unlike the `kTask`
 * entries of the other command groups.
 */
#include "wiki_commands/import_commands.h"

#include <string>

#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/import/import_source.h"
#include "wiki_engine/records/import_result.h"
#include "wiki_engine/store/engine.h"

namespace wiki {
namespace {

CommandReply wiki_import_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string source_path, args.text("sourcePath"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(WikiImportResult result, as_message(import_source(*index, source_path)));
  return ipc_response(result);
}

}  // namespace

std::vector<CommandEntry> import_command_entries() {
  return {
      {"wiki_import", CommandRun::kLong, wiki_import_command},
  };
}

}  // namespace wiki
