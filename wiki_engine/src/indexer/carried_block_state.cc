/*
 * Groups the rows lifted off removed blocks by block id and writes each group back once, when a
 * block with that id has been written again.
 */
#include "indexer/carried_block_state.h"

#include <unordered_set>
#include <utility>

namespace wiki {

void CarriedBlockState::add(KeptBlockState state, const std::vector<Block>& staying) {
  // The views point into the ids of `staying`, which outlives this set.
  std::unordered_set<std::string_view> stays;
  for (const Block& block : staying) stays.insert(block.id);
  for (KeptBlockMeta& m : state.meta) {
    if (!stays.count(m.block_id)) by_block_[m.block_id].meta.push_back(std::move(m));
  }
  // In id order within each block, as they were read.
  for (ReviewHistoryEntry& r : state.history) {
    if (!stays.count(r.block_id)) by_block_[r.block_id].history.push_back(std::move(r));
  }
  for (KeptReviewNote& n : state.notes) {
    if (!stays.count(n.block_id)) by_block_[n.block_id].notes.push_back(std::move(n));
  }
}

WikiResult<void> CarriedBlockState::restore_ids(StatementCache& tx,
                                                const std::vector<std::string>& ids) {
  if (by_block_.empty()) return {};
  for (const std::string& id : ids) {
    auto it = by_block_.find(id);
    if (it == by_block_.end()) continue;
    WIKI_TRY(restore_block_meta(tx, it->second));
    // Reached only after the write succeeded, so a failure keeps the entry; an id listed twice
    // finds nothing the second time.
    by_block_.erase(it);
  }
  return {};
}

}  // namespace wiki
