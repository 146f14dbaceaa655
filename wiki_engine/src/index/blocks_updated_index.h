// The index of blocks by their last change, newest first. Every "most
// recently updated first" listing (the filtered block search, the orphans,
// the review queue, the property query) walks it and stops at its limit
// instead of sorting every block.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Created IF NOT EXISTS at open, as idx_refs_target_tail is. Only speed
// depends on it. Its entries run newest first and, within one time, in
// rowid order: the order the sort of a whole table scan gives equal
// times, so listings cut at a limit keep the same blocks.
WikiResult<void> ensure_blocks_updated_index(Connection& conn);

}  // namespace wiki
