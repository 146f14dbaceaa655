// The index side of a page rename: the old page's rows give way to the
// moved file's, and the block state that lives only in the database
// (metadata, review history, review notes) goes with the block ids to the
// new page.
#pragma once

#include <string_view>

#include "indexer/page_rows.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// On the caller's transaction: deletes the rows of `old_page_id`, writes
// `rows` (built from the moved file's text) and the old page's block state
// back for the block ids the new page has, then resolves the references
// either page can affect.
WikiResult<WrittenCounts> move_page_rows(Connection& conn, std::string_view old_page_id,
                                         PageRows& rows);

}  // namespace wiki
