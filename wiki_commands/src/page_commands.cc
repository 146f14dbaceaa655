#include "wiki_commands/page_commands.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/checks.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/handle/current_page.h"
#include "wiki_engine/indexer/page_text.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/records/edit_results.h"
#include "wiki_engine/records/page_json.h"

namespace wiki {
namespace {

CommandReply wiki_list_pages_command(const CommandContext& context, const CommandArgs&) {
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(std::vector<Page> pages, as_message(list_pages(*index)));
  return ipc_response(pages);
}

CommandReply wiki_get_page_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_ASSIGN_OR_RETURN(page, page_arg(page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // Its hash guards the next save: an outside edit is taken in first, so
  // the front end sees the change and asks before overwriting it.
  WIKI_ASSIGN_OR_RETURN(Page record, as_message(get_current_page(*index, page)));
  return ipc_response(record);
}

CommandReply wiki_read_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(const std::string page, args.text("page"));
  WIKI_ASSIGN_OR_RETURN(const std::string page_id, page_arg(page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WikiResult<std::string> text = read_page_file(*index, page_id);
  // A path the root refuses (a link out of it) is the path rule's failure,
  // not a failed read.
  if (!text.ok() && text.error().kind == WikiErrorKind::Other) {
    return failure(text.error().display());
  }
  // The message names the page as the caller wrote it.
  if (!text.ok()) return failure(fmt::format("Failed to read {}: {}", page, text.error().message));
  return ipc_response(text.value());
}

CommandReply wiki_write_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_ASSIGN_OR_RETURN(std::string content, args.text("content"));
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> expected_hash,
                        args.optional_text("expectedHash"));
  WIKI_ASSIGN_OR_RETURN(page, page_arg(page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // The guard runs in the engine, under the page's lock, so that no other
  // write of the page comes between the comparison and this write.
  std::optional<std::string_view> expected;
  if (expected_hash) expected = *expected_hash;
  WIKI_ASSIGN_OR_RETURN(std::optional<HashMismatch> refused,
                        as_message(write_page_if_current(*index, page, content, expected)));
  if (refused) {
    return failure(content_hash_mismatch_text(page, refused->expected, refused->current));
  }
  return ipc_null_response();
}

}  // namespace

std::vector<CommandEntry> page_command_entries() {
  return {
      {"wiki_list_pages", CommandRun::kTask, wiki_list_pages_command},
      {"wiki_get_page", CommandRun::kTask, wiki_get_page_command},
      {"wiki_read", CommandRun::kTask, wiki_read_command},
      {"wiki_write", CommandRun::kTask, wiki_write_command},
      {"wiki_replace_page", CommandRun::kTask, wiki_write_command},
  };
}

}  // namespace wiki
