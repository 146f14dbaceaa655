// Page indexing: brings the index rows of one page file into line with the
// file; the parts of upsert_page (wiki_engine/indexer/page_upsert.h) the
// other indexer steps share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "indexer/page_rows.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/indexer/resolve.h"
#include "wiki_engine/records/block.h"
#include "wiki_engine/records/page.h"
#include "wiki_engine/records/upsert_outcome.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// upsert_page's write of rows already built, on the caller's transaction:
// the page's rows replaced, the tags of its new fts rows filled in and the
// references the change can affect resolved again.
WikiResult<WrittenCounts> write_page_rows(Connection& conn, PageRows& rows);

// write_page_rows less the resolution: the page's change is added to
// `changes`, for one resolve_changed_pages over several pages written in
// one transaction.
WikiResult<WrittenCounts> write_page_rows_unresolved(Connection& conn, PageRows& rows,
                                                     std::vector<PageRefChange>& changes);

// Removes the page of `path` and everything attached to it, then resolves
// the references that can have named it; one transaction. A page not in the
// index is fine.
WikiResult<void> delete_page_rows(const WikiIndex& index, const std::filesystem::path& path);

// The stored content hash of a page; none when it has no row.
WikiResult<std::optional<std::string>> stored_content_hash(Connection& conn,
                                                           std::string_view page_id);

// The stored target of a reference found in the page `page_id`.
std::string normalize_ref_target(const Ref& ref, std::string_view page_id);

// Sets the fts `tags` of the given blocks (a JSON array of ids) from their
// tag references.
WikiResult<void> refresh_fts_tags(StatementCache& tx, std::string_view block_ids);

// The ids of the page's blocks that have tags, in block order.
std::vector<std::string> tagged_block_ids(const PageRows& rows);

// Sets the fts `tags` of the page's blocks once their references are
// written. A new block's row is written before its references, so its
// label starts with no tags; only those with tags need them set. A block
// that stays keeps its text, and with it its tags, or its changed text
// rewrote its label from the references already in place.
WikiResult<void> refresh_new_fts_tags(StatementCache& tx, const PageRows& rows);

// Row writers on the caller's transaction. The plural forms write many
// rows per statement: the full-text index flushes its pending terms at the
// start of every statement that may need rolling back, so one statement per
// block would flush once per block.
WikiResult<void> insert_block_row(StatementCache& tx, const Block& block);
WikiResult<void> insert_block_rows(StatementCache& tx, std::span<const Block> blocks);
WikiResult<void> upsert_property_row(StatementCache& tx, std::string_view block_id,
                                     std::string_view key, std::string_view value);
WikiResult<void> insert_ref_row(StatementCache& tx, const Ref& ref);
WikiResult<void> insert_ref_rows(StatementCache& tx, std::span<const Ref* const> refs);

// The targets of the block's tag references in order, joined by spaces:
// the `tags` the insert trigger's GROUP_CONCAT gives over the rows in id
// order.
std::string tag_targets(const Block& block);

// The full-text labels of a page's blocks, as the insert trigger would
// write them once the blocks' references are in: the page's title and each
// block's tag_targets(). For a bulk load, whose triggers are set aside;
// block i has the rowid `first_rowid` + i and the tags `tags[i]`.
WikiResult<void> insert_fts_label_rows(StatementCache& tx, int64_t first_rowid,
                                       std::string_view title, std::span<const std::string> tags);

}  // namespace wiki
