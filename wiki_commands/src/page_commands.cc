#include "wiki_commands/page_commands.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "wiki_commands/checks.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/index/engine.h"
#include "wiki_engine/index/query_pages.h"
#include "wiki_engine/records/page_json.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"

namespace wiki {

CommandReply wiki_list_pages_command(const CommandArgs&) {
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, wiki_index());
  WIKI_ASSIGN_OR_RETURN(std::vector<Page> pages, as_message(list_pages(*index)));
  return ipc_response(pages);
}

CommandReply wiki_get_page_command(const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_TRY(validate_page_arg(page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, wiki_index());
  WIKI_ASSIGN_OR_RETURN(Page record, as_message(get_page(*index, page)));
  return ipc_response(record);
}

CommandReply wiki_read_command(const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_TRY(validate_page_arg(page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, wiki_index());
  // The file as it is on disk; the index is not asked.
  WIKI_ASSIGN_OR_RETURN(std::filesystem::path file,
                        as_message(page_file_inside_root(index->root(), page)));
  WikiResult<std::string> text = read_text_file(file);
  if (!text.ok()) return failure(fmt::format("Failed to read {}: {}", page, text.error().message));
  return ipc_response(text.value());
}

CommandReply wiki_write_command(const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_ASSIGN_OR_RETURN(std::string content, args.text("content"));
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> expected_hash,
                        args.optional_text("expectedHash"));
  WIKI_TRY(validate_page_arg(page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, wiki_index());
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

}  // namespace wiki
