// A page's attachments: the files directly inside its "<stem>.assets"
// folder. Listed with whether the page's text still refers to each, deleted
// only when it no longer does, renamed with the page's references to them.
// The folder is refused when a link takes it out of the root.
#pragma once

#include <string_view>
#include <vector>

#include "wiki_engine/records/attachment.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The plain files of the folder (no folders, no links), referenced ones
// first, then by name with ASCII letters folded, then by name bytes. No
// folder: an empty list. A page file that cannot be read counts as empty.
WikiResult<std::vector<Attachment>> list_attachments(const WikiIndex& index,
                                                     std::string_view page_id);

// Removes one attachment the page does not refer to: Other "attachment is
// still referenced: {}" when it does; a missing file is no error. Only a
// file directly inside the folder can be named: a path through a sub-folder
// is "invalid attachment path: {}".
WikiResult<void> delete_attachment(const WikiIndex& index, std::string_view page_id,
                                   std::string_view relative_path);

// Gives one attachment the name `new_name` (a plain file name) in the same
// folder, never replacing an entry already there, and rewrites the page's
// references to it through the edit pipeline, re-indexing the page when its
// text changed. `relative_path` as the caller gave it: its "\" are read as
// "/" for the file, and both spellings are rewritten in the text.
WikiResult<AttachmentRename> rename_attachment(const WikiIndex& index, std::string_view page_id,
                                               std::string_view relative_path,
                                               std::string_view new_name);

}  // namespace wiki
