// Page and block reads from the index database. Nothing here writes.
//
// The WikiIndex forms take one pooled connection for their whole run; the
// Connection& forms run on a connection the caller already holds, so a
// nested read never takes a second one. "not found" means there is no row;
// any failure of a query or of reading its rows is the database error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/records/block.h"
#include "wiki_engine/records/page.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Every page, ordered by id (byte order).
WikiResult<std::vector<Page>> list_pages(const WikiIndex& index);
WikiResult<std::vector<Page>> list_pages(Connection& conn);

// One page by its id exactly as given; PageNotFound carrying that id.
WikiResult<Page> get_page(const WikiIndex& index, std::string_view page_id);
WikiResult<Page> get_page(Connection& conn, std::string_view page_id);

// One block with its properties (insertion order), references (insertion
// order) and metadata (none without a row); with `include_subtree` also all
// its descendants, which carry only their rows and children.
// BlockNotFound carrying the id as given.
WikiResult<Block> get_block(const WikiIndex& index, std::string_view block_id,
                            bool include_subtree);
WikiResult<Block> get_block(Connection& conn, std::string_view block_id, bool include_subtree);

// The children of a block ordered by position, each with its descendants;
// a subtree deeper than kMaxTreeDepth levels (tree_depth.h) is refused.
WikiResult<std::vector<Block>> load_block_children(Connection& conn, std::string_view parent_id);

// The stored verification text of a block, unchanged; "unreviewed" when the
// block has no metadata row.
WikiResult<std::string> block_verification(Connection& conn, std::string_view block_id);

}  // namespace wiki
