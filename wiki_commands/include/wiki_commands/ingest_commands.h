// The ingest commands: an outside document imported, planned (by the model
// when it gives a usable plan, else deterministically) and, when asked,
// applied; answered with the workflow task.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> ingest_command_entries();

}  // namespace wiki
