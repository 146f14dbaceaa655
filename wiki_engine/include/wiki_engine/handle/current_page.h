// A page's record as the guard of a later write must see it: the index
// caught up with the page's file first.
#pragma once

#include <string_view>

#include "wiki_engine/records/page.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The page's record once the index holds what its file holds now, so that
// its content hash is the one a guarded write compares with. A file whose
// stat still matches the stamp of its last read costs that stat; any other
// is re-indexed under the page's lock when its bytes are not what the index
// holds (a file that is gone takes its rows with it: PageNotFound).
// `page_id` passed the page-path rule.
WikiResult<Page> get_current_page(const WikiIndex& index, std::string_view page_id);

}  // namespace wiki
