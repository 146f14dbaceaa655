// The references that point at a target text: a block id, a page id or any
// other link target.
#pragma once

#include <string_view>
#include <vector>

#include "wiki_engine/records/backlink.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Every reference whose target equals `target` byte for byte, or ends with
// "#" and `target` with ASCII letter case ignored (the links into a block
// stored as a page part, "#" and the block id), each once, in the order the
// references were indexed. `target` is used as given; its "%" and "_" match
// only themselves. A row that cannot be read fails the whole list.
WikiResult<std::vector<Backlink>> list_backlinks(const WikiIndex& index, std::string_view target);
WikiResult<std::vector<Backlink>> list_backlinks(Connection& conn, std::string_view target);

}  // namespace wiki
