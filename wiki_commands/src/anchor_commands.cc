/*
 * Runs three anchor operations on the wiki index: assigning anchors in one page, listing
 * duplicated anchors, and repairing one of them. A handler reads its arguments first, then asks
 * the context for the index, calls one engine function and writes the value as JSON. The first
 * step that fails ends the handler and supplies the error text. The handlers share no state and
 * are reached through the entries built at the end.
 */
#include <string>
#include <vector>

#include "wiki_commands/anchor_commands.h"
#include "wiki_commands/anchor_fix_result.h"
#include "wiki_commands/args.h"
#include "wiki_commands/checks.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/fix_duplicate_anchor.h"
#include "wiki_engine/health/duplicate_anchors.h"
#include "wiki_engine/records/health.h"
#include "wiki_engine/records/plan.h"
#include "wiki_engine/store/engine.h"

namespace wiki {
namespace {

CommandReply wiki_assign_anchors_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  // The argument is checked and replaced by its canonical id in the same variable, so the engine
  // cannot receive the spelling the caller used.
  WIKI_ASSIGN_OR_RETURN(page, page_arg(page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(std::vector<std::string> ids, as_message(assign_anchors(*index, page)));
  return ipc_response(ids);
}

CommandReply wiki_duplicate_anchors_command(const CommandContext& context, const CommandArgs&) {
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(std::vector<DuplicateAnchor> duplicates,
                        as_message(find_duplicate_anchors(*index)));
  return ipc_response(duplicates);
}

// The reply pairs the anchor exactly as received with `changed` and the new ids, which are moved
// out of the workflow's result.
CommandReply wiki_fix_duplicate_anchor_command(const CommandContext& context,
                                               const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string anchor, args.text("anchor"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(FixDuplicateAnchorWorkflowResult fixed,
                        as_message(fix_duplicate_anchor(*index, anchor)));
  // The changed pages are the workflow's concern, not the reply's.
  return ipc_response(AnchorFixResult{anchor, fixed.changed, std::move(fixed.new_ids)});
}

}  // namespace

std::vector<CommandEntry> anchor_command_entries() {
  return {
      {"wiki_assign_anchors", CommandRun::kTask, wiki_assign_anchors_command},
      {"wiki_duplicate_anchors", CommandRun::kTask, wiki_duplicate_anchors_command},
      {"wiki_fix_duplicate_anchor", CommandRun::kTask, wiki_fix_duplicate_anchor_command},
  };
}

}  // namespace wiki
