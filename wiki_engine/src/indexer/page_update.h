// Bringing the rows of a page that is already indexed into line with its
// new rows by writing only what differs. Every row of a b-tree that a write
// touches costs its whole database page in the log, so a page re-written
// from scratch costs a page of every table and index it has rows in; a
// small edit changes a few rows and should cost a few pages.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "indexer/page_rows.h"
#include "wiki_engine/indexer/resolve.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/store/block_state.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// For each block of `gone` (in place order), the block of `fresh` (in page
// order) that replaces it, if any: the first of the same kind and text;
// failing that, the one of the same kind in its place. Gone id -> new id.
std::unordered_map<std::string, std::string> heirs_of_gone_blocks(
    const std::vector<const Block*>& gone, const std::vector<const Block*>& fresh);

// On the caller's transaction, for a page that has its `pages` row: leaves
// the rows that are already as `rows` gives them, updates the columns that
// changed, deletes the rows that went and inserts those that came; a new
// block that replaces a gone one (the same text, else the same place)
// takes over its row under the new id. What it
// leaves equals what deleting the page and inserting `rows` leaves, with
// `kept` written back, but for the rowids and reference ids it keeps (the
// order of a page's reference ids is kept too). A page without a row is
// inserted. Tags of the fts rows and reference flags are left to the
// caller, as for replace_page_rows. `before`, when given, takes the page's
// title and block ids as the rows it reads first hold them: what
// read_page_ref_targets gives before the write. `kept` holds at least the
// state of the page's own blocks, as load_page_block_meta reads it: the
// rows of a block that goes are deleted by what `kept` and the page's rows
// show, so the write holds with the foreign key checks off too.
WikiResult<WrittenCounts> update_page_rows(StatementCache& tx, const PageRows& rows,
                                           const KeptBlockState& kept,
                                           PageRefTargets* before = nullptr);

}  // namespace wiki
