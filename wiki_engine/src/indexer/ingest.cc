/*
 * Brings the stored rows of one page into line with its file, or removes them once the file is
 * gone. A save goes from stat to reading the file, then compares content hashes, and only a
 * differing hash leads to rows being built and written. The row replacement, the caller's extra
 * step and the resolving of affected references share one transaction. Writing without resolution
 * is kept separate, so that several pages can collect their changes and be resolved together.
 */
#include "indexer/ingest.h"

#include <sys/stat.h>

#include <cerrno>

#include "indexer/anchor_claims.h"
#include "indexer/page_file.h"
#include "indexer/page_rows.h"
#include "store/pages_table.h"
#include "wiki_engine/indexer/resolve.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"

namespace wiki {
namespace {

// Equal stored hash: the page's rows stay exactly as they are. A failing
// lookup only costs a re-index.
bool stored_hash_matches(Connection& conn, const std::string& page_id, const std::string& hash) {
  // A failed lookup, a page with no row and a differing hash all give false, so the caller goes on
  // to write the page.
  auto stored = stored_content_hash(conn, page_id);
  return stored.ok() && stored->has_value() && **stored == hash;
}

// `with_rows` runs after the page's rows are written and before the commit, so it sees them in the
// same transaction. An error from either step returns before commit() is reached.
WikiResult<WrittenCounts> write_page(Connection& conn, PageRows& rows,
                                     const WithPageRows& with_rows) {
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn));
  WIKI_ASSIGN_OR_RETURN(WrittenCounts counts, write_page_rows(conn, rows));
  if (with_rows) WIKI_TRY(with_rows(conn));
  WIKI_TRY(tx.commit());
  return counts;
}

}  // namespace

WikiResult<WrittenCounts> write_page_rows(Connection& conn, PageRows& rows) {
  std::vector<PageRefChange> changes;
  WIKI_ASSIGN_OR_RETURN(WrittenCounts counts, write_page_rows_unresolved(conn, rows, changes));
  WIKI_TRY(resolve_changed_pages(conn, changes));
  return counts;
}

WikiResult<WrittenCounts> write_page_rows_unresolved(Connection& conn, PageRows& rows,
                                                     std::vector<PageRefChange>& changes) {
  PageRefTargets before;
  WrittenCounts counts;
  {
    // `before` is filled during the replacement, when the old targets can still be read; the tags
    // come second because they are computed from the references just written.
    StatementCache statements(conn);
    WIKI_ASSIGN_OR_RETURN(counts, replace_page_rows(statements, rows, &before));
    WIKI_TRY(refresh_new_fts_tags(statements, rows));
  }
  // What the page offers references now comes straight from its rows.
  changes.push_back({rows.id, std::move(before), PageRefTargets{rows.title, rows.anchored_ids}});
  return counts;
}

WikiResult<UpsertOutcome> upsert_page(const WikiIndex& index, const std::filesystem::path& path) {
  return upsert_page(index, path, WithPageRows());
}

// `with_rows` runs when the hash matches or the rows are written, but not when the page is deleted
// or the path is not markdown.
WikiResult<UpsertOutcome> upsert_page(const WikiIndex& index, const std::filesystem::path& path,
                                      const WithPageRows& with_rows) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Only a file that is gone loses its rows; a file that cannot be
    // examined keeps them.
    if (!is_not_found(errno)) {
      return failure(WikiError::io(os_error_text(errno)));
    }
    WIKI_TRY(delete_page_rows(index, path));
    return UpsertOutcome::deleted();
  }
  // This comes after the check for a missing file, so a path that is gone reaches delete_page_rows
  // whatever its extension.
  if (!is_markdown_path(path)) return UpsertOutcome::unchanged();
  WIKI_ASSIGN_OR_RETURN(std::string page_id, page_id_from_path(index.root(), path));

  WIKI_ASSIGN_OR_RETURN(std::optional<PageFile> file, read_page_file(path));
  // The file can disappear between the stat above and the open; that counts as a deletion too.
  if (!file) {
    WIKI_TRY(delete_page_rows(index, path));
    return UpsertOutcome::deleted();
  }
  // One connection for the whole save: its kept statements serve every step.
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  if (stored_hash_matches(conn.get(), page_id, file->content_hash)) {
    // The page's rows need no write here, but the caller's step still gets a transaction of its
    // own.
    if (with_rows) {
      WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn.get()));
      WIKI_TRY(with_rows(conn.get()));
      WIKI_TRY(tx.commit());
    }
    return UpsertOutcome::unchanged();
  }

  PageRows rows = build_page_rows(path, std::move(page_id), *file, now_unix_seconds());
  WIKI_ASSIGN_OR_RETURN(WrittenCounts counts, write_page(conn.get(), rows, with_rows));
  return UpsertOutcome::updated(counts.blocks, counts.refs);
}

WikiResult<void> delete_page_rows(const WikiIndex& index, const std::filesystem::path& path) {
  WIKI_ASSIGN_OR_RETURN(std::string page_id, page_id_from_path(index.root(), path));
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn.get()));
  // The old targets and the block state must both be read before the delete below, since
  // afterwards the page's rows no longer tell them.
  WIKI_ASSIGN_OR_RETURN(PageRefTargets before, read_page_ref_targets(conn.get(), page_id));
  {
    StatementCache statements(conn.get());
    WIKI_ASSIGN_OR_RETURN(KeptBlockState kept, load_page_block_meta(statements, page_id));
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, statements.get(pages_table::kDeleteById));
    WIKI_TRY(stmt->bind(1, page_id));
    WIKI_TRY(stmt->run());
    WIKI_TRY(adopt_lost_ids(statements, before.block_ids, kept));
  }
  // The empty PageRefTargets says that the page now offers nothing a reference could name.
  WIKI_TRY(resolve_page_refs(conn.get(), page_id, before, PageRefTargets{}));
  return tx.commit();
}

}  // namespace wiki
