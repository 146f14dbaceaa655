// The counts the workspace shows beside the page list, read from the index
// database.
#pragma once

#include "wiki_engine/records/wiki_stats.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Ten counts on one connection, without a transaction, so counts taken
// during a write may straddle it. Any count that cannot be read fails the
// whole call: a zero would claim the wiki has none.
WikiResult<WikiStats> collect_stats(const WikiIndex& index);

}  // namespace wiki
