// Two page files may give the same block id: a page copied whole, a block
// pasted with its anchor, one anchor written twice in a page. The index
// holds one block per id, so one occurrence keeps it: the first in walk
// order (pages as the rescan walks them, then blocks in page order), the
// occurrence the anchor repair keeps too. Every later occurrence is
// indexed as an unanchored block with a fresh id; the files stay as they
// are, so the duplicate anchor scan still finds and repairs them. The page
// does not count as unanchored for it: its file anchors every such block,
// and the repair is the anchor repair's.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "indexer/page_rows.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/store/block_state.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The id an occurrence of the anchor `id` that yields it is indexed under:
// derived from the page, the id and which occurrence in the page it is
// (the first is 1), so that every index of the same files holds the same
// ids and a re-index of an unchanged page gives the block its id again.
std::string yielded_block_id(std::string_view page_id, std::string_view id, int occurrence);

// Gives each anchored block of `rows` whose id `taken` names a fresh id,
// as if the block had no anchor; its children and references follow it.
void yield_block_ids(PageRows& rows, const std::function<bool(const std::string&)>& taken);

// Settles, on the caller's transaction, the ids of `rows` (a page about to
// replace its rows) that another page of the index holds: a page before it
// in walk order keeps its id and `rows` yields it; a page after it gives
// the id up in place (its block keeps everything but the id), and the id's
// block state is added to `kept`, to be written back onto the new holder.
WikiResult<void> settle_held_block_ids(StatementCache& tx, PageRows& rows, KeptBlockState& kept);

}  // namespace wiki
