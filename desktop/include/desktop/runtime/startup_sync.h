// The start-up sync of the index: opens the engine when nobody has yet,
// re-indexes the pages whose files changed and drops the rows of pages
// whose files are gone. Its report is not kept.
#pragma once

#include <string>

#include "wiki_commands/command_context.h"
#include "wiki_engine/util/result.h"

namespace wiki {

// The sync of the handle `context` gives. The failure is the engine error's
// display text; an engine that cannot be opened gives "other: failed to
// open wiki index: ...".
Result<void, std::string> run_startup_sync_with(const CommandContext& context);

// The same over the process-wide handle.
Result<void, std::string> run_startup_sync();

}  // namespace wiki
