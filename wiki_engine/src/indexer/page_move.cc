/*
 * Replaces the rows of a page's old id with those of its new one inside the caller's transaction.
 * What both ids offered to references and the old blocks' state are read first, then the old rows
 * are deleted, the new ones written and the state put back. Resolving is left to the caller
 * through `changes`.
 */
#include "indexer/page_move.h"

#include "indexer/ingest.h"
#include "store/block_removal.h"
#include "store/pages_table.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/store/block_state.h"

namespace wiki {

WikiResult<WrittenCounts> move_page_rows(Connection& conn, std::string_view old_page_id,
                                         PageRows& rows, std::vector<PageRefChange>& changes) {
  WIKI_ASSIGN_OR_RETURN(PageRefTargets old_before, read_page_ref_targets(conn, old_page_id));
  // The new id may already have rows of its own, which replace_page_rows will overwrite.
  WIKI_ASSIGN_OR_RETURN(PageRefTargets new_before, read_page_ref_targets(conn, rows.id));
  WrittenCounts counts;
  {
    StatementCache statements(conn);
    // Read before the delete, which takes the rows with it.
    WIKI_ASSIGN_OR_RETURN(KeptBlockState kept, load_page_block_meta(statements, old_page_id));
    if (!old_before.block_ids.empty()) {
      WIKI_TRY(delete_blocks(statements, json_text_array(old_before.block_ids)));
    }
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(pages_table::kDeleteById));
    WIKI_TRY(stmt->bind(1, old_page_id));
    WIKI_TRY(stmt->run());
    WIKI_ASSIGN_OR_RETURN(counts, replace_page_rows(statements, rows));
    if (!kept.empty()) WIKI_TRY(restore_block_meta(statements, kept));
    WIKI_TRY(refresh_new_fts_tags(statements, rows));
  }
  // Two entries: the old id now offers nothing, the new one its title and anchored blocks.
  changes.push_back({std::string(old_page_id), std::move(old_before), PageRefTargets{}});
  changes.push_back(
      {rows.id, std::move(new_before), PageRefTargets{rows.title, rows.anchored_ids}});
  return counts;
}

}  // namespace wiki
