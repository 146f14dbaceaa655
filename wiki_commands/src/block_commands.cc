/*
 * Reads and edits single blocks through the wiki index. The write, update, delete and move
 * handlers decode one `op` record and reply with the engine's result, while the read and the
 * property handler take separate arguments. Decoding comes before the index is asked for, so a
 * malformed call reaches no engine function. The entries at the end tie each handler to its
 * command name.
 */
#include "wiki_commands/block_commands.h"

#include <optional>
#include <string>

#include "wiki_commands/args.h"
#include "wiki_commands/checks.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/records/block_json.h"
#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/store/engine.h"

namespace wiki {
namespace {

CommandReply wiki_get_block_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string id, args.text("id"));
  WIKI_ASSIGN_OR_RETURN(std::optional<bool> include_subtree, args.optional_flag("includeSubtree"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // A call without the flag gets the block with its subtree; only an explicit false leaves the
  // subtree out.
  WIKI_ASSIGN_OR_RETURN(Block block,
                        as_message(get_block(*index, id, include_subtree.value_or(true))));
  return ipc_response(block);
}

CommandReply wiki_write_block_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(WriteBlockOp op, args.record<WriteBlockOp>("op"));
  // The page inside the record is overwritten with its canonical id, so `write_block` works on the
  // same id as the page commands that use `page_arg`. A page that fails the check ends the command
  // before the index is asked for.
  WIKI_ASSIGN_OR_RETURN(op.page, page_arg(op.page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(WriteBlockResult result, as_message(write_block(*index, op)));
  return ipc_response(result);
}

// The record goes to the engine as decoded. The same holds for the delete and move handlers below,
// so rules about the blocks they name are the engine's to apply.
CommandReply wiki_update_block_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(UpdateBlockOp op, args.record<UpdateBlockOp>("op"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(BlockEditResult result, as_message(update_block(*index, op)));
  return ipc_response(result);
}

CommandReply wiki_delete_block_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(DeleteBlockOp op, args.record<DeleteBlockOp>("op"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(BlockEditResult result, as_message(delete_block(*index, op)));
  return ipc_response(result);
}

CommandReply wiki_move_block_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(MoveBlockOp op, args.record<MoveBlockOp>("op"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(BlockEditResult result, as_message(move_block(*index, op)));
  return ipc_response(result);
}

CommandReply wiki_set_property_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string block_id, args.text("blockId"));
  WIKI_ASSIGN_OR_RETURN(std::string key, args.text("key"));
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> value, args.optional_text("value"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // Keeps a missing value apart from an empty text: no value gives an empty optional, while ""
  // gives an optional holding a text of length zero. The view points into `value`, which must
  // therefore outlive the call.
  std::optional<std::string_view> given;
  if (value) given = *value;
  WIKI_TRY(as_message(set_property(*index, block_id, key, given)));
  return ipc_null_response();
}

}  // namespace

std::vector<CommandEntry> block_command_entries() {
  return {
      {"wiki_get_block", CommandRun::kTask, wiki_get_block_command},
      {"wiki_write_block", CommandRun::kTask, wiki_write_block_command},
      {"wiki_update_block", CommandRun::kTask, wiki_update_block_command},
      {"wiki_delete_block", CommandRun::kTask, wiki_delete_block_command},
      {"wiki_move_block", CommandRun::kTask, wiki_move_block_command},
      {"wiki_set_property", CommandRun::kTask, wiki_set_property_command},
  };
}

}  // namespace wiki
