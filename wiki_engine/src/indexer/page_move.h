// The index side of a page rename: the old page's rows give way to the
// moved file's, and the block state that lives only in the database
// (metadata, review history, review notes) goes with the block ids to the
// new page.
#pragma once

#include <string_view>
#include <vector>

#include "indexer/page_rows.h"
#include "wiki_engine/indexer/resolve.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// On the caller's transaction: deletes the rows of `old_page_id`, writes
// `rows` (built from the moved file's text) and the old page's block state
// back for the block ids the new page has. The references either page can
// affect are left to the caller: both pages' changes are added to
// `changes`, for resolve_changed_pages.
WikiResult<WrittenCounts> move_page_rows(Connection& conn, std::string_view old_page_id,
                                         PageRows& rows, std::vector<PageRefChange>& changes);

}  // namespace wiki
