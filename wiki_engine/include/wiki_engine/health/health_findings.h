// Findings of the health report that the index database answers alone:
// references that resolve to nothing, blocks that nothing references, and
// pages that lack anchors or failed to parse. Nothing here writes.
//
// Each takes one pooled connection for its run. A row that cannot be read
// (a wrong type, text that is not UTF-8) is left out and logged; a failure
// while stepping through the rows fails the call, so a list is never cut
// short without saying so.
#pragma once

#include <cstdint>
#include <vector>

#include "wiki_engine/records/block.h"
#include "wiki_engine/records/health.h"
#include "wiki_engine/records/page.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Every unresolved reference, of every kind, ordered by its block's page
// and line. A kind text that names no kind reads as a block reference.
WikiResult<std::vector<DeadRef>> find_dead_refs(const WikiIndex& index);

// The blocks, of every kind and depth, that no resolved reference targets:
// neither by its whole target nor by the text after the target's first "#"
// (a link into a block is stored as page, "#", block id). Unresolved
// references protect nothing. Newest updated_at first, at most `limit`;
// each a bare row.
WikiResult<std::vector<Block>> find_orphans(const WikiIndex& index, uint32_t limit);

// Pages with blocks that carry no anchor, or with a parse error, by id.
WikiResult<std::vector<Page>> list_unanchored_pages(const WikiIndex& index);

}  // namespace wiki
