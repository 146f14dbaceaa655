// The index commands: wiki_reindex (sync or rebuild) and the metadata
// backup, wiki_export_metadata and wiki_import_metadata.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> index_command_entries();

}  // namespace wiki
