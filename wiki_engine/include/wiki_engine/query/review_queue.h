// The review screen's reads: the blocks that await a decision (or carry a
// given verification) and one block's recorded decisions. Nothing here
// writes.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "wiki_engine/records/block.h"
#include "wiki_engine/records/history.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// At most 200 blocks, most recently updated first, each as get_block
// gives it without children. No status: every block not approved (a block
// without metadata counts as unreviewed); "unreviewed": those and the
// blocks without metadata; any other text: the blocks whose stored
// verification equals it exactly.
WikiResult<std::vector<Block>> list_review_queue(const WikiIndex& index,
                                                 std::optional<std::string_view> status);

// A block's decisions, newest review first and, at equal times, the later
// recorded first; at most 50. An unknown id has none.
WikiResult<std::vector<ReviewHistoryEntry>> list_review_history(const WikiIndex& index,
                                                                std::string_view block_id);

}  // namespace wiki
