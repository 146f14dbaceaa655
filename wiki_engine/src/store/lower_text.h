// The SQL function wiki_lower(text): the text lower-cased by the full
// Unicode mapping (lower_unicode), where SQLite's lower() folds ASCII
// letters only. With it a query tests the exact rule of the page search
// on pages beyond ASCII in SQL, so only the pages that match are read
// whole. Every connection that runs such a query needs it, from
// register_lower_text.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

WikiResult<void> register_lower_text(Connection& conn);

}  // namespace wiki
