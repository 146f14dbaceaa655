/*
 * Renames and deletes pages and rewrites the references to a page or block, leaving the work to
 * the engine and replying with its result. The rename and delete commands bring page ids to their
 * canonical form first, while the rewrite passes its texts on as they came, since they need not be
 * page ids.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/page_file_commands.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/edit/page_rename.h"
#include "wiki_engine/edit/ref_rewrite.h"
#include "wiki_engine/records/edit_results_json.h"
#include "wiki_engine/util/page_ids.h"

namespace wiki {
namespace {

// The engine checks the page ids itself, before anything moves.
CommandReply wiki_rename_page_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string from, args.text("from"));
  WIKI_ASSIGN_OR_RETURN(std::string to, args.text("to"));
  // This step reports no failure of its own; an id that cannot be used is refused by rename_page
  // below.
  from = canonical_page_id(from);
  to = canonical_page_id(to);
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(RenamePageResult renamed, as_message(rename_page(*index, from, to)));
  return ipc_response(renamed);
}

CommandReply wiki_delete_page_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  page = canonical_page_id(page);
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(DeletePageResult deleted, as_message(delete_page(*index, page)));
  return ipc_response(deleted);
}

// `from` may name a block or a page; both rewrites run, block references
// first, and the answer is the sum of their counts.
CommandReply wiki_rewrite_ref_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string from, args.text("from"));
  WIKI_ASSIGN_OR_RETURN(std::string to, args.text("to"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // A failure here returns before any page link is touched.
  WIKI_ASSIGN_OR_RETURN(uint64_t block_refs, as_message(rewrite_block_refs(*index, from, to)));
  // Runs even when no block reference matched, because a count of 0 is a success and `from` may
  // still name a page.
  WIKI_ASSIGN_OR_RETURN(uint64_t page_links, as_message(rewrite_page_links(*index, from, to)));
  // With 3 block references and 2 page links rewritten the answer is 5; the caller cannot tell the
  // two kinds apart.
  return ipc_response(block_refs + page_links);
}

}  // namespace

std::vector<CommandEntry> page_file_command_entries() {
  return {
      {"wiki_rename_page", CommandRun::kTask, wiki_rename_page_command},
      {"wiki_delete_page", CommandRun::kTask, wiki_delete_page_command},
      {"wiki_rewrite_ref", CommandRun::kTask, wiki_rewrite_ref_command},
  };
}

}  // namespace wiki
