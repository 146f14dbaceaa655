// A page as a sync finds it in the index: its stored content hash and the
// stamp of its file, read from the columns pages_table::kSelectSyncState
// names.
#pragma once

#include <string>
#include <utility>

#include "indexer/page_pipeline.h"
#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The page id and its stored page. A stamp with a column that does not read
// (NULL before stamps were kept, or before the change time was) is none,
// which costs the file only a read.
WikiResult<std::pair<std::string, StoredPage>> stored_page_from_row(const Row& row);

}  // namespace wiki
