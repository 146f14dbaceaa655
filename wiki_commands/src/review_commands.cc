/*
 * Sets a block's metadata, lists the blocks of the review queue and lists the review history of
 * one block. The commands share one shape: read the arguments, fetch the index, make a single
 * engine call and turn its outcome into the reply. They keep nothing between calls.
 */
#include <optional>
#include <string>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_commands/review_commands.h"
#include "wiki_engine/edit/block_meta.h"
#include "wiki_engine/query/review_queue.h"
#include "wiki_engine/records/block_json.h"
#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/records/history.h"
#include "wiki_engine/store/engine.h"

namespace wiki {
namespace {

CommandReply wiki_set_block_meta_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string block_id, args.text("blockId"));
  // The whole record is parsed before the engine is called, so a malformed update changes nothing.
  WIKI_ASSIGN_OR_RETURN(BlockMetaUpdate update, args.record<BlockMetaUpdate>("update"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_TRY(as_message(set_block_meta(*index, block_id, update)));
  // Success carries no data, so a caller that wants the block as it now stands has to ask for it
  // separately.
  return ipc_null_response();
}

CommandReply wiki_review_queue_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> status, args.optional_text("status"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // An absent status stays an absent filter, which is not the same as an empty text. The filter is
  // a view into `status`, so `status` has to live until the query returns.
  std::optional<std::string_view> filter;
  if (status) filter = *status;
  WIKI_ASSIGN_OR_RETURN(std::vector<Block> blocks, as_message(list_review_queue(*index, filter)));
  return ipc_response(blocks);
}

CommandReply wiki_review_history_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string block_id, args.text("blockId"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(std::vector<ReviewHistoryEntry> entries,
                        as_message(list_review_history(*index, block_id)));
  return ipc_response(entries);
}

}  // namespace

std::vector<CommandEntry> review_command_entries() {
  return {
      {"wiki_set_block_meta", CommandRun::kTask, wiki_set_block_meta_command},
      {"wiki_review_queue", CommandRun::kTask, wiki_review_queue_command},
      {"wiki_review_history", CommandRun::kTask, wiki_review_history_command},
  };
}

}  // namespace wiki
