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

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Recomputes the flag of every reference of the index on the caller's
// connection (inside its transaction when there is one).
WikiResult<void> resolve_refs(Connection& conn);

// What references can reach one page by besides its id: its title and the
// ids of its blocks. The ids of blocks without an anchor may be left out:
// they are fresh at every parse, so no reference in a file names them.
struct PageRefTargets {
  std::optional<std::string> title;  // none: the page is not in the index
  std::vector<std::string> block_ids;
};

// The page's title and block ids as the index holds them now.
WikiResult<PageRefTargets> read_page_ref_targets(Connection& conn, std::string_view page_id);

// After the rows of one page were replaced or deleted, with `before` read
// just before that and `after` what the page holds now (empty when it was
// deleted): recomputes the flags the change can affect and no others.
// Those are the page's own references, the references whose page part can
// name the page (its id, its file name, its old or new title) and those
// whose fragment is a block id the page lost or gained. With every other
// flag right beforehand, the flags come out as resolve_refs gives them.
WikiResult<void> resolve_page_refs(Connection& conn, std::string_view page_id,
                                   const PageRefTargets& before, const PageRefTargets& after);

// One page among several changed in one transaction.
struct PageRefChange {
  std::string page_id;
  PageRefTargets before, after;
};

// resolve_page_refs for pages changed together, in one pass over the
// union of what each change can affect: a flag no change can affect keeps
// its value, whatever the order of the changes.
WikiResult<void> resolve_changed_pages(Connection& conn, std::span<const PageRefChange> changes);

}  // namespace wiki
