// The start-up sync of the index: opens the engine when nobody has yet,
// re-indexes the pages whose files changed and drops the rows of pages
// whose files are gone. Its report is not kept.
#pragma once

#include <string>

#include "wiki_engine/util/result.h"

namespace wiki {

// The failure is the engine error's display text, or the open's own text
// when the engine cannot be opened.
Result<void, std::string> run_startup_sync();

}  // namespace wiki
