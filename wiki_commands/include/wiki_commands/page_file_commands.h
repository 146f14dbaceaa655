// The commands on page files as files: wiki_rename_page, wiki_delete_page
// and wiki_rewrite_ref (references to a block or a page rewritten across
// the wiki).
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> page_file_command_entries();

}  // namespace wiki
