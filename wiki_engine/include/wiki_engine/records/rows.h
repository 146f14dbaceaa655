// Row readers for pages, references, blocks and block metadata. Each reads
// its columns by name, so any query whose result has those column names can
// use it; extra columns are ignored. A missing column or a value of the
// wrong type fails the whole row; an enumeration text that matches no value
// never does (it takes that enumeration's fallback).
#pragma once

#include "wiki_engine/records/block.h"
#include "wiki_engine/records/page.h"
#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

WikiResult<Page> page_from_row(const Row& row);
WikiResult<Ref> ref_from_row(const Row& row);
// The block's own row: children, properties and refs empty, meta none.
WikiResult<Block> block_from_row(const Row& row);
WikiResult<BlockMeta> block_meta_from_row(const Row& row);

}  // namespace wiki
