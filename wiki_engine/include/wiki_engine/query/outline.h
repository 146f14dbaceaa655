// The block tree of one page, folded in memory from the page's block rows.
#pragma once

#include <string_view>

#include "wiki_engine/records/outline.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// One root node standing for the page: its block is made here (empty id,
// the page id as given, the page's title as content, or empty content when
// the page row cannot be read) and its children are the page's top-level
// blocks, each with its own children, siblings in ascending position.
// Blocks whose parent is not on the page, or whose parents form a loop, are
// left out with their descendants. A failure to read the blocks and a tree
// deeper than kMaxTreeDepth levels (tree_depth.h) are the errors. The page
// id is used as given; callers check page paths.
WikiResult<OutlineNode> page_outline(const WikiIndex& index, std::string_view page_id);
WikiResult<OutlineNode> page_outline(Connection& conn, std::string_view page_id);

}  // namespace wiki
