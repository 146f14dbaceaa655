#include "wiki_engine/indexer/rescan.h"

#include <spdlog/spdlog.h>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "indexer/anchor_claims.h"
#include "indexer/bulk_load.h"
#include "indexer/carried_block_state.h"
#include "indexer/ingest.h"
#include "indexer/page_file.h"
#include "indexer/page_pipeline.h"
#include "indexer/page_rows.h"
#include "indexer/pending_moves.h"
#include "indexer/prior_blocks.h"
#include "indexer/stored_page.h"
#include "indexer/wiki_walk.h"
#include "sqlite/collect_rows.h"
#include "sqlite/scoped_pragma.h"
#include "store/blocks_table.h"
#include "store/log_targets.h"
#include "store/pages_table.h"
#include "util/side_by_side.h"
#include "wiki_engine/indexer/resolve.h"
#include "wiki_engine/json/codec.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/store/block_state.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// Pages written per transaction by a sync: long enough to amortise the
// resolution, short enough not to keep other writers waiting.
constexpr size_t kSyncBatchPages = 1000;
// The page cache of a full load, as a pragma gives it (negative: in KiB).
// The 10,000-page wiki of the bench takes about 75 MB of it; a larger
// wiki spills the rest to the log rather than growing with its size.
constexpr int64_t kLoadCacheKiB = -64 * 1024;

// Taken while the program starts, before any write of this process.
const std::chrono::system_clock::time_point kProcessStart = std::chrono::system_clock::now();

// Temporary files that a killed write left behind. Only those older than
// this process: a younger one may belong to a write still going on in
// another process.
void remove_stale_temp_files(const std::vector<std::filesystem::path>& temp_files) {
  const int64_t start_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(kProcessStart.time_since_epoch())
          .count();
  for (const std::filesystem::path& file : temp_files) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const int64_t mtime_ns = st.st_mtim.tv_sec * int64_t{1000000000} + st.st_mtim.tv_nsec;
    if (mtime_ns < start_ns) remove_abandoned_temp_file(file);
  }
}

// Before and after a full load: the caches of the other connections, and
// what earlier large operations (a rename's grown cache) freed, would
// otherwise stay resident beside the load's own cache. glibc keeps freed
// memory for reuse; malloc_trim hands it back to the system.
void release_cached_memory(const WikiIndex& index, Connection& conn) {
  index.pool().release_idle_memory();
  sqlite3_db_release_memory(conn.handle());
  malloc_trim(0);
}

void warn_failed(const std::filesystem::path& path, const WikiError& error) {
  engine_logger(kIngestLogTarget)
      ->warn("wiki upsert_page error for {}: {}", utf8_lossy(path.native()), error.display());
}

// Page writes of a rescan, grouped into transactions. A page whose block
// ids another page holds is written inside its own savepoint, where the
// ids are settled (anchor_claims.h); if it fails, it rolls back alone. The
// others are written without one, because every savepoint
// makes the full-text index flush its pending terms and later writes then
// grow slower with the size of the wiki; a failure there is not the page's
// own and ends the rescan. Before a transaction commits, the tags of its new
// fts rows are filled in and every reference is resolved, so each commit
// leaves the index consistent.
//
// A bulk batch writes into tables emptied by begin_bulk_load, in one
// transaction: its pages have no rows to replace, and the block ids the
// load holds are all the ids the table holds. An id keeps to the page and
// occurrence that held it before the tables were emptied; an id no row
// named goes to the first page in walk order that gives it. An id whose
// holder no longer gives it is taken over at the end by a page that does.
//
// A sync batch compares each page's stored hash with the one read before
// the walk: a page another writer indexed meanwhile holds a newer file's
// rows and is left alone. Block state lifted off removed rows is carried to
// the block id's new page; while some of it waits, the transaction stays
// open, so a failure never commits its loss. An id whose block went and
// that no page wrote again is taken over, with its state, by a block whose
// file carries it, before the commit. A page whose ids are still held
// by another page whose file changed too (a block moved to a file walked
// earlier, two files swapped) waits until the walk is over.
class WriteBatch {
 public:
  WriteBatch(StatementCache& cache, ReindexReport& report) : cache_(cache), report_(report) {}
  // `stored` (read before the walk) must outlive the batch.
  WriteBatch(StatementCache& cache, ReindexReport& report, const std::filesystem::path& root,
             const StoredPages& stored)
      : cache_(cache), report_(report), root_(&root), stored_(&stored) {}
  ~WriteBatch() {
    if (open_) (void)cache_.connection().exec("ROLLBACK");
  }

  size_t pages() const { return pages_; }

  // Whether committing now would lose nothing the sync still has to place.
  bool can_commit_early() const { return carried_.empty(); }

  WikiResult<void> begin() {
    if (open_) return {};
    // IMMEDIATE: the transaction writes anyway, and taking the write lock up
    // front waits for other writers instead of failing on a stale snapshot.
    WIKI_TRY(exec_waiting_for_lock(cache_.connection(), "BEGIN IMMEDIATE"));
    open_ = true;
    rows_changed_ = false;
    pages_ = 0;
    tagged_blocks_.clear();
    return {};
  }

  // Opens the batch's one transaction and empties the derived tables.
  // `prior` must outlive the batch.
  WikiResult<void> begin_bulk(const PriorBlocks& prior) {
    WIKI_TRY(begin());
    prior_ = &prior;
    WIKI_ASSIGN_OR_RETURN(bulk_, begin_bulk_load(cache_.connection()));
    return {};
  }

  // Takes `rows` when it keeps them for later; leaves them to the caller
  // otherwise.
  WikiResult<void> add_page(const std::filesystem::path& path, PageRows& rows) {
    WIKI_TRY(begin());
    pages_ += 1;
    rows_changed_ = true;
    if (!bulk_) {
      WIKI_ASSIGN_OR_RETURN(bool current, stored_hash_is_as_read(rows.id));
      if (!current) return {};
    }
    WIKI_ASSIGN_OR_RETURN(Collision collision, find_collision(rows));
    switch (collision) {
      case Collision::None:
        break;
      case Collision::WithStalePage:
        waiting_.push_back({path, std::move(rows)});
        return {};
      case Collision::Lasting:
        return write_alone(path, rows);
    }
    WIKI_ASSIGN_OR_RETURN(KeptBlockState before, kept_state_of(rows.id));
    WIKI_ASSIGN_OR_RETURN(WrittenCounts written, write_rows(rows));
    WIKI_TRY(carry(std::move(before), rows));
    count_updated(written, rows);
    return {};
  }

  // Removes a page whose file is gone; its block state is carried.
  WikiResult<bool> delete_page(const std::string& page_id) {
    WIKI_TRY(begin());
    pages_ += 1;
    rows_changed_ = true;
    if (!bulk_) {
      WIKI_ASSIGN_OR_RETURN(bool current, stored_hash_is_as_read(page_id));
      if (!current) return false;
      WIKI_ASSIGN_OR_RETURN(KeptBlockState kept, load_page_block_meta(cache_, page_id));
      carried_.add(std::move(kept));
      WIKI_ASSIGN_OR_RETURN(Statement * ids, cache_.get(blocks_table::kSelectIdsByPage));
      WIKI_TRY(ids->bind(1, page_id));
      WIKI_ASSIGN_OR_RETURN(std::vector<std::string> gone,
                            collect_rows(*ids, [](const Row& row) { return row.text(0); }));
      for (std::string& id : gone) lost_ids_.push_back(std::move(id));
    }
    WIKI_TRY(cache_.run(pages_table::kDeleteById, page_id));
    return true;
  }

  // Keeps the new stamp of a file that was read and found as indexed. A
  // page another writer indexed meanwhile keeps the stamp that writer gave.
  WikiResult<void> restamp(const std::string& page_id, const FileStamp& stamp) {
    WIKI_TRY(begin());
    pages_ += 1;
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, cache_.get(pages_table::kUpdateStamp));
    WIKI_TRY(stmt->bind_all(stamp.size, stamp.mtime_ns, stamp.ctime_ns, stamp.inode,
                            stamp.checked_ns, page_id, stored_->at(page_id).content_hash));
    return stmt->run();
  }

  // Writes the pages that waited for the walk's end: all their old rows go
  // first, so ids they exchanged among themselves no longer collide.
  WikiResult<void> write_waiting() {
    if (waiting_.empty()) return {};
    std::vector<Waiting> waiting = std::move(waiting_);
    waiting_.clear();
    for (const Waiting& page : waiting) WIKI_TRY(delete_page(page.rows.id));
    for (Waiting& page : waiting) WIKI_TRY(write_alone(page.path, page.rows));
    return {};
  }

  // `kept` is written back last, for the block ids that exist by then.
  WikiResult<void> commit(const KeptBlockState* kept = nullptr) {
    if (!open_) return {};
    if (bulk_) {
      WIKI_TRY(bulk_->finish(cache_.connection()));
      // The state of every id is written back below.
      WIKI_TRY(adopt_lost_ids(cache_, prior_->ids(),
                              [](const std::vector<std::string>&) { return WikiResult<void>(); }));
    } else if (rows_changed_) {
      WIKI_TRY(adopt_lost_ids(cache_, lost_ids_, [&](const std::vector<std::string>& adopted) {
        return carried_.restore_ids(cache_, adopted);
      }));
      // One statement for the whole batch, as for refresh_new_fts_tags.
      if (!tagged_blocks_.empty()) {
        WIKI_TRY(refresh_fts_tags(cache_, json_text_array(tagged_blocks_)));
      }
      WIKI_TRY(resolve_refs(cache_.connection()));
    }
    if (kept) WIKI_TRY(restore_block_meta(cache_, *kept));
    WIKI_TRY(exec_waiting_for_lock(cache_.connection(), "COMMIT"));
    open_ = false;
    bulk_.reset();
    // What was not placed by now appears in no page: it went with the rows.
    carried_ = CarriedBlockState();
    lost_ids_.clear();
    return {};
  }

 private:
  enum class Collision {
    None,
    // Held by a page whose file no longer has what is indexed.
    WithStalePage,
    // Held by a page that is up to date: the ids are settled on writing.
    Lasting,
  };

  struct Waiting {
    std::filesystem::path path;
    PageRows rows;
  };

  WikiResult<WrittenCounts> write_rows(PageRows& rows) {
    if (!bulk_) return replace_page_rows(cache_, rows, nullptr, &lost_ids_);
    return bulk_->add_page(cache_, rows);
  }

  // A bulk load restores the whole index's state at its end.
  WikiResult<KeptBlockState> kept_state_of(const std::string& page_id) {
    if (bulk_) return KeptBlockState();
    return load_page_block_meta(cache_, page_id);
  }

  // After `rows` were written over a page that had `before`: the state of
  // ids it dropped is carried, and state carried to ids it has is restored.
  WikiResult<void> carry(KeptBlockState before, const PageRows& rows) {
    if (bulk_) return {};
    carried_.add(std::move(before), rows.blocks);
    if (carried_.empty()) return {};
    std::vector<std::string> ids;
    ids.reserve(rows.blocks.size());
    for (const Block& block : rows.blocks) ids.push_back(block.id);
    return carried_.restore_ids(cache_, ids);
  }

  // Whether the page's stored hash is still the one read before the walk.
  WikiResult<bool> stored_hash_is_as_read(const std::string& page_id) {
    WIKI_ASSIGN_OR_RETURN(std::optional<std::string> now, stored_hash(page_id));
    auto it = stored_->find(page_id);
    if (it == stored_->end()) return !now.has_value();
    return now.has_value() && *now == it->second.content_hash;
  }

  WikiResult<std::optional<std::string>> stored_hash(const std::string& page_id) {
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, cache_.get(pages_table::kSelectHashById));
    WIKI_TRY(stmt->bind(1, page_id));
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
    std::optional<std::string> hash;
    if (has_row) {
      auto text = stmt->row().text(0);
      if (text.ok()) hash = std::move(text).value();
    }
    stmt->reset();
    return hash;
  }

  // True when the page's indexed rows are not what its file holds now.
  WikiResult<bool> is_stale(const std::string& page_id) {
    WIKI_ASSIGN_OR_RETURN(std::optional<std::string> stored, stored_hash(page_id));
    auto file = read_page_file(wiki_file_path(*root_, page_id));
    if (!file.ok()) return false;  // unreadable: its rows stay as they are
    return !*file || !stored || (*file)->content_hash != *stored;
  }

  WikiResult<Collision> find_collision(PageRows& rows) {
    if (bulk_) {
      settle_loaded_ids(rows);
      return Collision::None;
    }
    std::unordered_set<std::string> owners;
    WIKI_ASSIGN_OR_RETURN(Statement * owner, cache_.get(blocks_table::kSelectPageOfBlock));
    for (const Block& block : rows.blocks) {
      WIKI_TRY(owner->bind(1, block.id));
      WIKI_ASSIGN_OR_RETURN(bool has_row, owner->step());
      if (has_row) {
        auto page_id = owner->row().text(0);
        if (!page_id.ok()) {
          owner->reset();
          return Collision::Lasting;
        }
        if (*page_id != rows.id) owners.insert(std::move(page_id).value());
      }
      owner->reset();
    }
    if (owners.empty()) return Collision::None;
    for (const std::string& page_id : owners) {
      WIKI_ASSIGN_OR_RETURN(bool stale, is_stale(page_id));
      if (!stale) return Collision::Lasting;
    }
    return Collision::WithStalePage;
  }

  // The ids of a page of a bulk load, as the index held them before.
  void settle_loaded_ids(PageRows& rows) {
    const std::vector<Block> old = prior_->unanchored_page(rows.id);
    const auto loaded = [&](const Block& block) { return bulk_->holds_block(block.id); };
    if (std::none_of(old.begin(), old.end(), loaded)) {
      inherit_block_ids(rows, old);
    } else {
      std::vector<Block> free = old;
      std::erase_if(free, loaded);
      inherit_block_ids(rows, free);
    }
    const std::vector<std::string> anchored = rows.anchored_ids;
    for (const std::string& id : anchored) {
      if (bulk_->holds_block(id)) {
        place_anchor(rows, id, std::nullopt);
        continue;
      }
      const std::optional<PriorBlocks::Holder> holder = prior_->holder(id);
      if (!holder) continue;
      if (holder->page_id != rows.id) {
        place_anchor(rows, id, std::nullopt);
      } else {
        place_anchor(rows, id,
                     holding_occurrence(rows, id, holder->content_hash, holder->occurrence));
      }
    }
  }

  WikiResult<void> write_alone(const std::filesystem::path& path, PageRows& rows) {
    WIKI_TRY(cache_.connection().exec("SAVEPOINT page"));
    auto before = kept_state_of(rows.id);
    auto written = before.ok() ? write_rows(rows) : failure(before.error());
    if (written.ok()) {
      auto carried = carry(std::move(before).value(), rows);
      if (!carried.ok()) written = failure(carried.error());
    }
    if (!written.ok()) WIKI_TRY(cache_.connection().exec("ROLLBACK TO page"));
    WIKI_TRY(cache_.connection().exec("RELEASE page"));
    if (written.ok()) {
      count_updated(*written, rows);
    } else {
      report_.errors += 1;
      warn_failed(path, written.error());
    }
    return {};
  }

  void count_updated(const WrittenCounts& c, const PageRows& rows) {
    // A bulk load writes every fts row, tags included, at its end.
    if (!bulk_) {
      for (std::string& id : tagged_block_ids(rows)) tagged_blocks_.push_back(std::move(id));
    }
    report_.updated += 1;
    report_.blocks += c.blocks;
    report_.refs += c.refs;
  }

  StatementCache& cache_;
  ReindexReport& report_;
  const std::filesystem::path* root_ = nullptr;
  const StoredPages* stored_ = nullptr;
  bool open_ = false;
  bool rows_changed_ = false;  // pages written or deleted since begin()
  size_t pages_ = 0;
  std::vector<std::string> tagged_blocks_;
  std::optional<BulkLoad> bulk_;
  CarriedBlockState carried_;
  std::vector<std::string> lost_ids_;   // of the open transaction, state in carried_
  const PriorBlocks* prior_ = nullptr;  // of a bulk load
  std::vector<Waiting> waiting_;
};

using IdAndPage = std::pair<std::string, StoredPage>;

// Each page's stored content hash and file stamp by id; an unreadable row
// is left out, which only costs that page a re-index, and an unreadable
// stamp only a read.
WikiResult<StoredPages> read_stored_pages(StatementCache& cache) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, cache.get(pages_table::kSelectSyncState));
  WIKI_ASSIGN_OR_RETURN(auto rows, collect_readable_rows(*stmt, stored_page_from_row));
  StoredPages pages;
  pages.reserve(rows.size());
  for (IdAndPage& row : rows) pages.emplace(std::move(row.first), std::move(row.second));
  return pages;
}

WikiResult<bool> has_no_pages(StatementCache& cache) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, cache.get(pages_table::kSelectIsEmpty));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
  if (!has_row) return failure(WikiError::sql("no page count"));
  WIKI_ASSIGN_OR_RETURN(int64_t none, stmt->row().int64(0));
  stmt->reset();
  return none != 0;
}

// The pages a sync compares the files with; none when every page is
// loaded anew: for a rebuild, and for an index without pages, which has
// nothing to compare, keep or delete.
WikiResult<std::optional<StoredPages>> pages_to_compare(Connection& conn, bool full) {
  if (full) return std::optional<StoredPages>();
  StatementCache cache(conn);
  WIKI_ASSIGN_OR_RETURN(bool empty, has_no_pages(cache));
  if (empty) return std::optional<StoredPages>();
  WIKI_ASSIGN_OR_RETURN(StoredPages stored, read_stored_pages(cache));
  return std::optional<StoredPages>(std::move(stored));
}

// Takes the pipeline's results in walk order and hands each page to the
// batch. `after_page` runs after each file.
template <typename AfterPage>
WikiResult<void> write_walked_pages(const std::vector<WalkedFile>& files, const StoredPages& hashes,
                                    WriteBatch& batch, ReindexReport& report,
                                    AfterPage after_page) {
  PagePipeline pipeline(files, hashes);
  for (const WalkedFile& file : files) {
    PreparedPage page = pipeline.next();
    report.scanned += 1;
    switch (page.state) {
      case PreparedPage::State::Unchanged:
        report.unchanged += 1;
        if (page.restamp) WIKI_TRY(batch.restamp(file.page_id, *page.restamp));
        break;
      case PreparedPage::State::Vanished:
        WIKI_TRY(batch.delete_page(file.page_id));
        break;
      case PreparedPage::State::Failed:
        report.errors += 1;
        warn_failed(file.path, page.error);
        break;
      case PreparedPage::State::Ready:
        WIKI_TRY(batch.add_page(file.path, page.rows));
        pipeline.recycle(std::move(page.rows));
        break;
    }
    WIKI_TRY(after_page());
  }
  return {};
}

// Every page written again into emptied tables, in one transaction: the
// kept block state is never held only in memory, so a load that fails
// half-way loses none of it.
WikiResult<ReindexReport> load_all_pages(Connection& conn, const WikiWalk& walk,
                                         ReindexReport report) {
  ForeignKeysOff checks_off(conn);
  WIKI_TRY(checks_off.status());
  // Emptying the tables frees nearly every page of the file, and zeroing
  // each one costs a write of its own; the text it held is written again
  // by the load anyway.
  ScopedPragma no_overwrites(conn, "secure_delete", 0);
  // The index builds sort every row of their table; in memory, the sorts
  // of a large wiki would outgrow the rest of the load. On disk they spill
  // past the page cache's worth. Before the transaction: changing the
  // setting drops the connection's temporary tables.
  ScopedPragma sorts_on_disk(conn, "temp_store", 1);
  StatementCache cache(conn);
  WriteBatch batch(cache, report);
  WIKI_TRY(batch.begin());
  WIKI_ASSIGN_OR_RETURN(KeptBlockState kept, load_index_block_meta(cache));
  WIKI_ASSIGN_OR_RETURN(PriorBlocks prior, PriorBlocks::read(cache));
  WIKI_TRY(batch.begin_bulk(prior));
  // With the usual cache, pages leave for the log before the load ends,
  // are read back when changed again and logged once more: most b-trees
  // are filled out of their key order. Held until the commit, each page is
  // logged once. The cache grows only to what the load touches. It grows
  // after the emptying, which reads every old page once: held, each would
  // take fresh memory (page faults are dear) only to be dropped.
  ScopedPragma whole_load_cached(conn, "cache_size", kLoadCacheKiB);
  const StoredPages none_stored;
  WIKI_TRY(write_walked_pages(walk.files, none_stored, batch, report,
                              [] { return WikiResult<void>(); }));
  WIKI_TRY(batch.commit(&kept));
  return report;
}

// Only the changed files are written, in batches. Pages whose files were
// not found go first, so that their block ids are free for the files that
// now hold them.
WikiResult<ReindexReport> sync_changed_pages(const std::filesystem::path& root,
                                             StatementCache& cache, const WikiWalk& walk,
                                             const StoredPages& stored, FileCheck check,
                                             ReindexReport report) {
  // Trusting stamps, a file whose stamp the walk's stat matched is not
  // read. A walk that found every stored page has none gone (it holds each
  // page id once, one per path), and most find all.
  std::vector<WalkedFile> to_read;
  size_t found = 0;
  for (const WalkedFile& file : walk.files) {
    const auto page = stored.find(file.page_id);
    if (page == stored.end()) {
      to_read.push_back(file);
      continue;
    }
    found += 1;
    if (check == FileCheck::Stamp && page->second.stamp && file.seen &&
        stamp_vouches_for(*page->second.stamp, *file.seen)) {
      report.scanned += 1;
      report.unchanged += 1;
    } else {
      to_read.push_back(file);
    }
  }
  std::vector<std::string> gone;
  if (found < stored.size()) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(walk.files.size());
    for (const WalkedFile& file : walk.files) seen.insert(file.page_id);
    for (const auto& [id, page] : stored) {
      if (!seen.count(id) && !is_under_any(id, walk.unreadable_folders)) gone.push_back(id);
    }
  }
  WriteBatch batch(cache, report, root, stored);
  // Byte order, so that a sync removes pages the same way every time.
  std::sort(gone.begin(), gone.end());
  for (const std::string& id : gone) {
    WIKI_ASSIGN_OR_RETURN(bool deleted, batch.delete_page(id));
    if (deleted) report.deleted += 1;
  }
  WIKI_TRY(write_walked_pages(to_read, stored, batch, report, [&]() -> WikiResult<void> {
    if (batch.pages() >= kSyncBatchPages && batch.can_commit_early()) WIKI_TRY(batch.commit());
    return {};
  }));
  WIKI_TRY(batch.write_waiting());
  WIKI_TRY(batch.commit());
  return report;
}

}  // namespace

std::string reindex_report_json(const ReindexReport& report) {
  std::string out;
  write_json_text(report, out);
  return out;
}

WikiResult<ReindexReport> rescan_wiki(const WikiIndex& index, bool full, FileCheck check) {
  // Never beside a rename whose files are moving; one a crash cut short is
  // finished before the walk, and before the cleaning takes its staged files.
  WIKI_ASSIGN_OR_RETURN(MovesLock moves, lock_moves(index.root()));
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_TRY(finish_pending_moves(moves, conn.get(), index.root()));
  index.free_replaced_files_later();
  // The walk reads only the file system, and the stored pages only the
  // index: each about as long as the other, side by side.
  WikiWalk walk;
  WikiResult<std::optional<StoredPages>> stored = std::optional<StoredPages>();
  run_side_by_side(2, 2, [&](size_t job) {
    if (job == 0) {
      walk = walk_wiki(index.root());
    } else {
      stored = pages_to_compare(conn.get(), full);
    }
  });
  remove_stale_temp_files(walk.temp_files);
  ReindexReport report;
  report.errors += walk.bad_names;
  if (!stored.ok()) return failure(std::move(stored).error());
  if (stored->has_value()) {
    StatementCache cache(conn.get());
    return sync_changed_pages(index.root(), cache, walk, **stored, check, report);
  }
  release_cached_memory(index, conn.get());
  auto loaded = load_all_pages(conn.get(), walk, report);
  // The load rewrote the whole database into the log; folding it back now
  // keeps later readers from searching a long log.
  if (loaded.ok()) (void)conn->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  release_cached_memory(index, conn.get());
  return loaded;
}

WikiResult<ReindexReport> rebuild_index(const WikiIndex& index) { return rescan_wiki(index, true); }

}  // namespace wiki
