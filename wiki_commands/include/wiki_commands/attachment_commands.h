// The attachment commands: wiki_list_attachments, wiki_delete_attachment
// and wiki_rename_attachment manage the files of a page's "<stem>.assets"
// folder.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> attachment_command_entries();

}  // namespace wiki
