// Provenance and review decisions of one block: the only edit that writes
// the database alone, never a page file. The metadata row, the review note
// (a `properties` row that exists only in the database) and the review
// history row change together in one transaction, or not at all.
#pragma once

#include <string_view>

#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Creates the block's metadata row (defaults: user_created, unreviewed)
// or changes the fields the update carries; stores, replaces or removes
// the review note; and appends a history row whenever a verification is
// given, changed or not. A block that is not indexed fails with the
// database's foreign-key error and writes nothing.
WikiResult<void> set_block_meta(const WikiIndex& index, std::string_view block_id,
                                const BlockMetaUpdate& update);

// set_block_meta on the caller's transaction, for metadata that must
// commit together with other rows (a new block's, with its page's rows).
WikiResult<void> write_block_meta(Connection& conn, std::string_view block_id,
                                  const BlockMetaUpdate& update);

}  // namespace wiki
