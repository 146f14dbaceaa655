#include "wiki_engine/handle/current_page.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "indexer/page_file.h"
#include "indexer/stored_page.h"
#include "store/pages_table.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/util/paths.h"

namespace wiki {
namespace {

// Whether the stamp of the page's last read vouches for its file as it is.
WikiResult<bool> stamp_holds(Connection& conn, std::string_view page_id,
                             const std::filesystem::path& file) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(pages_table::kSelectSyncStateById));
  WIKI_TRY(stmt.bind(1, page_id));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
  if (!has_row) return false;
  WIKI_ASSIGN_OR_RETURN(auto stored, stored_page_from_row(stmt.row()));
  struct stat st {};
  if (!stored.second.stamp || ::stat(file.c_str(), &st) != 0) return false;
  return stamp_vouches_for(*stored.second.stamp, stamp_of(st, 0));
}

}  // namespace

WikiResult<Page> get_current_page(const WikiIndex& index, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(const std::filesystem::path file,
                        page_file_inside_root(index.root(), page_id));
  {
    WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
    WIKI_ASSIGN_OR_RETURN(bool current, stamp_holds(conn.get(), page_id, file));
    if (current) return get_page(conn.get(), page_id);
  }
  {
    // A write of the page holds the lock from its read to its re-index: the
    // file read here is never one a write is about to replace in the index.
    WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page_id));
    WIKI_TRY(upsert_page(index, file));
  }
  return get_page(index, page_id);
}

}  // namespace wiki
