/*
 * Answers a question from the wiki index and replies with the answer record. Both arguments are
 * read before the index is asked for, so a malformed call fails without it. A missing limit is
 * passed on as an empty optional, which leaves the choice to the engine.
 */
#include "wiki_commands/ask_commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/assist/ask_answer.h"
#include "wiki_engine/records/ask.h"
#include "wiki_engine/store/engine.h"

namespace wiki {
namespace {

CommandReply wiki_ask_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string question, args.text("question"));
  WIKI_ASSIGN_OR_RETURN(std::optional<uint32_t> limit, args.optional_count("limit"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(AskAnswer answer, as_message(answer_question(*index, question, limit)));
  return ipc_response(answer);
}

}  // namespace

std::vector<CommandEntry> ask_command_entries() {
  return {{"wiki_ask", CommandRun::kTask, wiki_ask_command}};
}

}  // namespace wiki
