// Indexing one page file: every change of a page's content goes through
// upsert_page.
#pragma once

#include <filesystem>

#include "wiki_engine/records/upsert_outcome.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Indexes the file `path` below the wiki root: all rows of the page are
// replaced in one transaction, the kept block state is written back and
// the references the change can affect are resolved again before the commit.
WikiResult<UpsertOutcome> upsert_page(const WikiIndex& index, const std::filesystem::path& path);

}  // namespace wiki
