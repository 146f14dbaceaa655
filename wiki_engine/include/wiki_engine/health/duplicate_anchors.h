// Block ids whose anchor stands on more than one line of the wiki, read
// from the page files themselves (the index holds one row per id). The
// repair is edit/fix_duplicate_anchor.h.
#pragma once

#include <vector>

#include "wiki_engine/records/health.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Every line of every ".md" file (the extension in lower case) that ends
// with an anchor is a location of its id; only the anchor rule counts, so
// links and references that mention an id are not locations. The ids found
// on two or more lines, in byte order, each with its locations in walk
// order (folders sorted by name, ".index" left out, links not followed).
// A page that is not valid UTF-8 is left out and named in a warning; an
// unlistable folder or an unreadable page fails the scan.
WikiResult<std::vector<DuplicateAnchor>> find_duplicate_anchors(const WikiIndex& index);

}  // namespace wiki
