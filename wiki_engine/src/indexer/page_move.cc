#include "indexer/page_move.h"

#include "indexer/ingest.h"
#include "indexer/page_file.h"
#include "indexer/page_rows.h"
#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "wiki_engine/indexer/resolve.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/store/block_state.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/paths.h"

namespace wiki {

WikiResult<UpsertOutcome> move_page_rows(const WikiIndex& index, std::string_view old_page_id,
                                         const std::filesystem::path& new_path) {
  WIKI_ASSIGN_OR_RETURN(std::string new_page_id, page_id_from_path(index.root(), new_path));
  WIKI_ASSIGN_OR_RETURN(std::optional<PageFile> file, read_page_file(new_path));
  if (!file) return failure(WikiError::page_not_found(new_page_id));
  PageRows rows = build_page_rows(new_path, new_page_id, *file, now_unix_seconds());

  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn.get()));
  WIKI_ASSIGN_OR_RETURN(PageRefTargets old_before, read_page_ref_targets(conn.get(), old_page_id));
  WIKI_ASSIGN_OR_RETURN(PageRefTargets new_before, read_page_ref_targets(conn.get(), rows.id));
  WrittenCounts counts;
  {
    StatementCache statements(conn.get());
    // Read before the delete, which takes the rows with it.
    WIKI_ASSIGN_OR_RETURN(KeptBlockState kept, load_page_block_meta(statements, old_page_id));
    for (const char* sql : {blocks_table::kDeleteByPage, pages_table::kDeleteById}) {
      WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(sql));
      WIKI_TRY(stmt->bind(1, old_page_id));
      WIKI_TRY(stmt->run());
    }
    WIKI_ASSIGN_OR_RETURN(counts, replace_page_rows(statements, rows));
    if (!kept.empty()) WIKI_TRY(restore_block_meta(statements, kept));
    WIKI_TRY(refresh_fts_tags(statements, rows.id));
  }
  WIKI_TRY(resolve_page_refs(conn.get(), old_page_id, old_before, PageRefTargets{}));
  WIKI_TRY(resolve_page_refs(conn.get(), rows.id, new_before,
                             PageRefTargets{rows.title, rows.anchored_ids}));
  WIKI_TRY(tx.commit());
  return UpsertOutcome::updated(counts.blocks, counts.refs);
}

}  // namespace wiki
