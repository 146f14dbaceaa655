// The sync of the index with the wiki folder as the handle runs it: at
// start-up and on request.
#pragma once

#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Removes what killed imports left in the raw area's work folders, then
// rescans the wiki without the full flag (indexer/rescan.h).
WikiResult<ReindexReport> sync_index(const WikiIndex& index, FileCheck check = FileCheck::Stamp);

}  // namespace wiki
