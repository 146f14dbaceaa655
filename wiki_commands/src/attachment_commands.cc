/*
 * Lists, deletes and renames the attachments of a page. Arguments are read and checked before the
 * engine call that changes anything, and the page reaches the engine as its canonical id. Deletion
 * answers with null, while a rename looks the attachment up again under its new path and answers
 * with that record.
 */
#include <optional>
#include <string>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/attachment_commands.h"
#include "wiki_commands/checks.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/edit/attachments.h"
#include "wiki_engine/records/attachment.h"
#include "wiki_engine/util/page_ids.h"
#include "wiki_engine/util/paths.h"

namespace wiki {
namespace {

CommandReply wiki_list_attachments_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_ASSIGN_OR_RETURN(page, page_arg(page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(std::vector<Attachment> list, as_message(list_attachments(*index, page)));
  return ipc_response(list);
}

CommandReply wiki_delete_attachment_command(const CommandContext& context,
                                            const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_ASSIGN_OR_RETURN(std::string relative_path, args.text("relativePath"));
  // The page and the path are checked together here, in place of `page_arg`, and the check must
  // pass before anything is deleted.
  WIKI_TRY(as_message(validate_attachment_path(page, relative_path)));
  page = canonical_page_id(page);
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_TRY(as_message(delete_attachment(*index, page, relative_path)));
  return ipc_null_response();
}

// The rename's own failure: a file-system step shows the system's text
// alone, every other engine error its display text.
std::string rename_failure_text(const WikiError& error) {
  return error.kind == WikiErrorKind::Io ? error.message : error.display();
}

CommandReply wiki_rename_attachment_command(const CommandContext& context,
                                            const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_ASSIGN_OR_RETURN(std::string relative_path, args.text("relativePath"));
  WIKI_ASSIGN_OR_RETURN(std::string new_name, args.text("newName"));
  WIKI_ASSIGN_OR_RETURN(page, page_arg(page));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // Only the last part counts: a name with folders renames within the folder.
  const std::optional<std::string_view> name = last_plain_name(new_name);
  // The name is a view, so the text it was taken from must stay alive and unchanged until the
  // rename has returned.
  if (!name) return failure(std::string("invalid attachment name"));
  // Backslashes count as separators in this check: `assets\a.png` is checked as `assets/a.png`.
  std::string normalised = relative_path;
  for (char& c : normalised) {
    if (c == '\\') c = '/';
  }
  WIKI_TRY(as_message(validate_attachment_path(page, normalised)));

  WikiResult<AttachmentRename> renamed = rename_attachment(*index, page, relative_path, *name);
  if (!renamed.ok()) return failure(rename_failure_text(renamed.error()));
  // A missing source and a name already taken arrive as outcomes of a successful call, not as
  // engine errors, so they get their texts here. Only `Renamed` goes on to the lookup below.
  switch (renamed->outcome) {
    case AttachmentRenameOutcome::NotFound:
      return failure("attachment not found: " + relative_path);
    case AttachmentRenameOutcome::AlreadyExists:
      return failure("attachment already exists: " + renamed->new_relative_path);
    case AttachmentRenameOutcome::Renamed:
      break;
  }
  // The reply is the record as the engine lists it after the rename, not one put together from the
  // arguments.
  WIKI_ASSIGN_OR_RETURN(std::vector<Attachment> list, as_message(list_attachments(*index, page)));
  for (Attachment& attachment : list) {
    if (attachment.relative_path == renamed->new_relative_path) return ipc_response(attachment);
  }
  // The rename has already succeeded when this is reached, so this failure does not mean the old
  // path still exists.
  return failure("renamed attachment not indexed: " + renamed->new_relative_path);
}

}  // namespace

std::vector<CommandEntry> attachment_command_entries() {
  return {
      {"wiki_list_attachments", CommandRun::kTask, wiki_list_attachments_command},
      {"wiki_delete_attachment", CommandRun::kTask, wiki_delete_attachment_command},
      {"wiki_rename_attachment", CommandRun::kTask, wiki_rename_attachment_command},
  };
}

}  // namespace wiki
