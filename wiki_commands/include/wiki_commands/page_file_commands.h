// The commands on a wiki's files as files. folder: wiki_list (one folder's
// entries, folders first) and wiki_new_daily (today's daily page, made from
// a template when missing). page files: wiki_rename_page, wiki_delete_page
// and wiki_rewrite_ref (references to a block or a page rewritten across
// the wiki). index: wiki_reindex (sync or rebuild) and the metadata backup,
// wiki_export_metadata and wiki_import_metadata.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> folder_command_entries();
std::vector<CommandEntry> page_file_command_entries();
std::vector<CommandEntry> index_command_entries();

}  // namespace wiki
