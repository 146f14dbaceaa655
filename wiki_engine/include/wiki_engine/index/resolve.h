// Reference resolution: the `resolved` flag of every refs row says whether
// its target exists in the index.
//
// tag, media: always resolved. block_ref: the part after the first "#" (or
// the whole target) is a block id ("b-...") of a block anywhere in the
// index. embed: like block_ref when it names a block id, else like a page
// link. page_link, heading: the part before the first "#" names a page:
// with "/" by its page id (".md" added when missing); without "/" as
// "<folder>/<name>.md" for the folders pages, concepts, sources, daily, raw,
// or else by an exact title. Any other kind: unresolved.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Recomputes the flag of every reference of the index on the caller's
// connection (inside its transaction when there is one).
WikiResult<void> resolve_refs(Connection& conn);

}  // namespace wiki
