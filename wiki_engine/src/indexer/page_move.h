// The index side of a page rename: the old page's rows give way to the
// moved file's in one transaction, and the block state that lives only in
// the database (metadata, review history, review notes) goes with the
// block ids to the new page.
#pragma once

#include <filesystem>
#include <string_view>

#include "wiki_engine/records/upsert_outcome.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Deletes the rows of `old_page_id`, indexes the file `new_path` and writes
// the old page's block state back for the block ids the new page has, then
// resolves the references either page can affect. Nothing is committed
// unless all of it succeeds.
WikiResult<UpsertOutcome> move_page_rows(const WikiIndex& index, std::string_view old_page_id,
                                         const std::filesystem::path& new_path);

}  // namespace wiki
