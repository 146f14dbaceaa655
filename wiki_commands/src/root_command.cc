/*
 * Answers a command that takes no arguments with the wiki's root path as text.
 */
#include "wiki_commands/root_command.h"

#include <filesystem>

#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

CommandReply wiki_root_command(const CommandContext& context, const CommandArgs&) {
  WIKI_ASSIGN_OR_RETURN(std::filesystem::path root, as_message(context.root()));
  // A path may hold bytes that are not UTF-8; they are replaced for the JSON reply, so the text
  // can differ from the real path.
  return ipc_response(utf8_lossy(root.native()));
}

}  // namespace

std::vector<CommandEntry> root_command_entries() {
  return {{"wiki_root", CommandRun::kTask, wiki_root_command}};
}

}  // namespace wiki
