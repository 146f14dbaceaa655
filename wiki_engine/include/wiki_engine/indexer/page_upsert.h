// Indexing one page file: every change of a page's content goes through
// upsert_page.
#pragma once

#include <filesystem>
#include <functional>

#include "wiki_engine/records/upsert_outcome.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Indexes the file `path` below the wiki root: all rows of the page are
// replaced in one transaction, the kept block state is written back and
// the references the change can affect are resolved again before the commit.
WikiResult<UpsertOutcome> upsert_page(const WikiIndex& index, const std::filesystem::path& path);

// Rows that belong with a page's new rows (a new block's metadata): written
// on the re-index's transaction after the page's rows, so that both commit
// or neither does.
using WithPageRows = std::function<WikiResult<void>(Connection& conn)>;

// upsert_page with `with_rows` on its transaction; a page whose rows are
// already those of its file still runs it, in a transaction of its own.
WikiResult<UpsertOutcome> upsert_page(const WikiIndex& index, const std::filesystem::path& path,
                                      const WithPageRows& with_rows);

}  // namespace wiki
