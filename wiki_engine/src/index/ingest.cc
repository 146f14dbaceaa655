/*
 * Brings the rows of one page in line with its file on disk. upsert_page deletes the rows of a
 * file that is gone, leaves a non-Markdown path or an unchanged hash alone, and sends the rest
 * through write_page. Both writers follow the same course in one transaction: read what the page
 * offers as reference targets, change its rows, resolve the references affected by the difference,
 * commit.
 */
#include "wiki_engine/index/ingest.h"

#include <sys/stat.h>

#include <cerrno>

#include "index/page_file.h"
#include "index/page_rows.h"
#include "index/pages_table.h"
#include "wiki_engine/index/resolve.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"

namespace wiki {
namespace {

// Equal stored hash: the page's rows stay exactly as they are. A failing
// lookup only costs a re-index.
bool stored_hash_matches(const WikiIndex& index, const std::string& page_id,
                         const std::string& hash) {
  auto conn = index.connection();
  if (!conn.ok()) return false;
  auto stored = stored_content_hash(conn->get(), page_id);
  return stored.ok() && stored->has_value() && **stored == hash;
}

WikiResult<WrittenCounts> write_page(const WikiIndex& index, const PageRows& rows) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn.get()));
  StatementCache statements(conn.get());
  // Has to be read before the rows are replaced: the old title and block ids are gone afterwards,
  // and references that relied on them must be resolved again.
  WIKI_ASSIGN_OR_RETURN(PageRefTargets before, read_page_ref_targets(conn.get(), rows.id));
  WIKI_ASSIGN_OR_RETURN(WrittenCounts counts, replace_page_rows(statements, rows));
  // The new fts rows were written before their references existed.
  WIKI_TRY(refresh_fts_tags(statements, rows.id));
  // What the page offers references now comes straight from its rows.
  PageRefTargets after{rows.title, {}};
  for (const Block& block : rows.blocks) after.block_ids.push_back(block.id);
  WIKI_TRY(resolve_page_refs(conn.get(), rows.id, before, after));
  WIKI_TRY(tx.commit());
  return counts;
}

}  // namespace

WikiResult<UpsertOutcome> upsert_page(const WikiIndex& index, const std::filesystem::path& path) {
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
  // Tested after the stat, so a path that no longer exists reaches delete_page_rows whatever its
  // extension.
  if (!is_markdown_path(path)) return UpsertOutcome::unchanged();
  WIKI_ASSIGN_OR_RETURN(std::string page_id, page_id_from_path(index.root(), path));

  WIKI_ASSIGN_OR_RETURN(std::optional<PageFile> file, read_page_file(path));
  // The file can still vanish between the stat and this read; an empty result is handled like a
  // missing file.
  if (!file) {
    WIKI_TRY(delete_page_rows(index, path));
    return UpsertOutcome::deleted();
  }
  if (stored_hash_matches(index, page_id, file->content_hash)) return UpsertOutcome::unchanged();

  const PageRows rows = build_page_rows(path, std::move(page_id), *file, now_unix_seconds());
  WIKI_ASSIGN_OR_RETURN(WrittenCounts counts, write_page(index, rows));
  return UpsertOutcome::updated(counts.blocks, counts.refs);
}

WikiResult<void> delete_page_rows(const WikiIndex& index, const std::filesystem::path& path) {
  WIKI_ASSIGN_OR_RETURN(std::string page_id, page_id_from_path(index.root(), path));
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn.get()));
  WIKI_ASSIGN_OR_RETURN(PageRefTargets before, read_page_ref_targets(conn.get(), page_id));
  {
    // The inner block ends the statement before the references are resolved and the transaction
    // commits.
    WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(pages_table::kDeleteById));
    WIKI_TRY(stmt.bind(1, page_id));
    WIKI_TRY(stmt.run());
  }
  // The empty set of targets says that the page offers nothing any more, so references that
  // pointed to its title or blocks are resolved without it.
  WIKI_TRY(resolve_page_refs(conn.get(), page_id, before, PageRefTargets{}));
  return tx.commit();
}

}  // namespace wiki
