// The repair of a duplicated anchor: every later occurrence of the id gets
// a fresh one, through the page edits.
#pragma once

#include <string_view>

#include "wiki_engine/records/plan.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Keeps the first location of `anchor` (health/duplicate_anchors.h) and
// gives each later one a fresh id, replacing only the anchor that ends the
// line; line endings and links that mention the id stay as they are.
// Other "duplicate anchor not found: {}" when the id is not duplicated.
WikiResult<FixDuplicateAnchorWorkflowResult> fix_duplicate_anchor(const WikiIndex& index,
                                                                  std::string_view anchor);

}  // namespace wiki
