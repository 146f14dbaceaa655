// The property query: the blocks that carry every one of a set of
// properties. Nothing here writes.
#pragma once

#include <vector>

#include "wiki_engine/records/block.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// At most 200 blocks, most recently updated first, each as get_block gives
// it without children; keys and values compared exactly. An empty list of
// filters gives none without touching the index. The listing and the
// loads of its blocks read one state of the index: a fixed four
// statements for the whole list, whatever its length.
WikiResult<std::vector<Block>> query_properties(const WikiIndex& index,
                                                const std::vector<PropertyFilter>& filters);

}  // namespace wiki
