// Deleting blocks with the rows that hang off them: their references,
// properties, metadata and review history, and the parent link of their
// children. The schema's foreign keys do the same by cascade, but one child
// table and one row at a time, each through a program of its own; written
// out as set statements the deletes cost a fraction of that, and they hold
// on a connection whose checks are off, as a rename's is.
#pragma once

#include <string_view>

#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Which kinds of rows may hang off the blocks being deleted. A caller that
// has read the blocks' rows leaves out what it saw none of; a kind left
// out must have no row.
struct BlockDependents {
  bool refs = true;
  bool properties = true;
  bool meta = true;      // block_meta and review_history
  bool children = true;  // blocks whose parent_id names one of them
};

// On the caller's transaction: deletes the blocks the JSON array
// `ids_json` names, and first the rows of the kinds `held` says they may
// have. Children keep their rows with no parent.
WikiResult<void> delete_blocks(StatementCache& tx, std::string_view ids_json,
                               const BlockDependents& held = {});

// The same but for the blocks' own rows, which stay: for ids about to be
// given to other blocks' rows.
WikiResult<void> delete_block_dependents(StatementCache& tx, std::string_view ids_json,
                                         const BlockDependents& held);

}  // namespace wiki
