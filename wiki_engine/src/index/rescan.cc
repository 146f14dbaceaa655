#include "wiki_engine/index/rescan.h"

#include <spdlog/spdlog.h>

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "index/blocks_table.h"
#include "index/bulk_load.h"
#include "index/log_targets.h"
#include "index/page_pipeline.h"
#include "index/page_rows.h"
#include "index/pages_table.h"
#include "index/wiki_walk.h"
#include "sqlite/collect_rows.h"
#include "wiki_engine/index/block_state.h"
#include "wiki_engine/index/resolve.h"
#include "wiki_engine/json/codec.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// The tags of the fts rows of the given blocks (a JSON array of ids): one
// pass over fts for a whole batch, where a pass per page would make the
// rescan grow with the square of the wiki. Only blocks with tags need it;
// the others got their empty tags when their rows were written.
constexpr char kRefreshTags[] =
    "UPDATE fts SET tags = (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs "
    "WHERE src_block = fts.block_id AND kind = 'tag') "
    "WHERE rowid IN (SELECT rowid FROM blocks WHERE id IN (SELECT value FROM json_each(?1))) "
    "AND block_id IN (SELECT value FROM json_each(?1))";
// Pages written per transaction by a sync: long enough to amortise the
// resolution, short enough not to keep other writers waiting.
constexpr size_t kSyncBatchPages = 1000;

void warn_failed(const std::filesystem::path& path, const WikiError& error) {
  engine_logger(kIngestLogTarget)
      ->warn("wiki upsert_page error for {}: {}", utf8_lossy(path.native()), error.display());
}

WikiResult<void> run(StatementCache& cache, const char* sql, const auto& value) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, cache.get(sql));
  WIKI_TRY(stmt->bind(1, value));
  return stmt->run();
}

// Page writes of a rescan, grouped into transactions. A page that fails
// rolls back alone: a page whose block ids collide (within itself or with
// another page) is written inside its own savepoint, which then fails and
// rolls back. The others are written without one, because every savepoint
// makes the full-text index flush its pending terms and later writes then
// grow slower with the size of the wiki; a failure there is not the page's
// own and ends the rescan. Before a transaction commits, the tags of its new
// fts rows are filled in and every reference is resolved, so each commit
// leaves the index consistent.
//
// A bulk batch writes into tables emptied by begin_bulk_load, in one
// transaction: its pages have no rows to replace, and the block ids it
// wrote are all the ids the table holds.
class WriteBatch {
 public:
  WriteBatch(StatementCache& cache, ReindexReport& report) : cache_(cache), report_(report) {}
  ~WriteBatch() {
    if (open_) (void)cache_.connection().exec("ROLLBACK");
  }

  size_t pages() const { return pages_; }

  WikiResult<void> begin() {
    if (open_) return {};
    // IMMEDIATE: the transaction writes anyway, and taking the write lock up
    // front waits for other writers instead of failing on a stale snapshot.
    WIKI_TRY(cache_.connection().exec("BEGIN IMMEDIATE"));
    open_ = true;
    pages_ = 0;
    tagged_blocks_ = JsonValue::array();
    return {};
  }

  // Opens the batch's one transaction and empties the derived tables.
  WikiResult<void> begin_bulk() {
    WIKI_TRY(begin());
    WIKI_ASSIGN_OR_RETURN(bulk_, begin_bulk_load(cache_.connection()));
    return {};
  }

  WikiResult<void> add_page(const std::filesystem::path& path, const PageRows& rows) {
    WIKI_TRY(begin());
    pages_ += 1;
    WIKI_ASSIGN_OR_RETURN(bool collides, has_colliding_block_id(rows));
    if (collides) return write_alone(path, rows);
    WIKI_ASSIGN_OR_RETURN(WrittenCounts written, write_rows(rows));
    count_updated(written, rows);
    return {};
  }

  WikiResult<void> delete_page(const std::string& page_id) {
    WIKI_TRY(begin());
    pages_ += 1;
    return run(cache_, pages_table::kDeleteById, page_id);
  }

  // `kept` is written back last, for the block ids that exist by then.
  WikiResult<void> commit(const KeptBlockState* kept = nullptr) {
    if (!open_) return {};
    if (bulk_) {
      WIKI_TRY(bulk_->finish(cache_.connection()));
    } else {
      if (!tagged_blocks_.empty()) {
        WIKI_TRY(run(cache_, kRefreshTags, to_json_text(tagged_blocks_)));
      }
      WIKI_TRY(resolve_refs(cache_.connection()));
    }
    if (kept) WIKI_TRY(restore_block_meta(cache_, *kept));
    WIKI_TRY(cache_.connection().exec("COMMIT"));
    open_ = false;
    bulk_.reset();
    return {};
  }

 private:
  WikiResult<WrittenCounts> write_rows(const PageRows& rows) {
    if (!bulk_) return replace_page_rows(cache_, rows);
    WIKI_ASSIGN_OR_RETURN(WrittenCounts written, insert_page_rows(cache_, rows));
    for (const Block& block : rows.blocks) bulk_ids_.insert(block.id);
    return written;
  }

  // True when writing the page would break the uniqueness of block ids.
  WikiResult<bool> has_colliding_block_id(const PageRows& rows) {
    std::unordered_set<std::string_view> ids;
    for (const Block& block : rows.blocks) {
      if (!ids.insert(block.id).second) return true;
    }
    if (bulk_) {
      for (const Block& block : rows.blocks) {
        if (bulk_ids_.count(block.id)) return true;
      }
      return false;
    }
    WIKI_ASSIGN_OR_RETURN(Statement * owner, cache_.get(blocks_table::kSelectPageOfBlock));
    for (const Block& block : rows.blocks) {
      WIKI_TRY(owner->bind(1, block.id));
      WIKI_ASSIGN_OR_RETURN(bool has_row, owner->step());
      bool other_page = false;
      if (has_row) {
        auto page_id = owner->row().text(0);
        other_page = !page_id.ok() || *page_id != rows.id;
      }
      owner->reset();
      if (other_page) return true;
    }
    return false;
  }

  WikiResult<void> write_alone(const std::filesystem::path& path, const PageRows& rows) {
    WIKI_TRY(cache_.connection().exec("SAVEPOINT page"));
    auto written = write_rows(rows);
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
      for (const Block& block : rows.blocks) {
        for (const Ref& ref : block.refs) {
          if (ref.kind == RefKind::Tag) {
            tagged_blocks_.push_back(block.id);
            break;
          }
        }
      }
    }
    report_.updated += 1;
    report_.blocks += c.blocks;
    report_.refs += c.refs;
  }

  StatementCache& cache_;
  ReindexReport& report_;
  bool open_ = false;
  size_t pages_ = 0;
  JsonValue tagged_blocks_ = JsonValue::array();
  std::optional<BulkLoad> bulk_;
  std::unordered_set<std::string> bulk_ids_;
};

using IdAndHash = std::pair<std::string, std::string>;

// Each page's stored content hash by id; an unreadable row is left out,
// which only costs that page a re-index.
WikiResult<std::unordered_map<std::string, std::string>> read_stored_hashes(StatementCache& cache) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, cache.get(pages_table::kSelectIdsAndHashes));
  WIKI_ASSIGN_OR_RETURN(auto rows,
                        collect_readable_rows(*stmt, [](const Row& row) -> WikiResult<IdAndHash> {
                          WIKI_ASSIGN_OR_RETURN(std::string id, row.text(0));
                          WIKI_ASSIGN_OR_RETURN(std::string hash, row.text(1));
                          return IdAndHash{std::move(id), std::move(hash)};
                        }));
  std::unordered_map<std::string, std::string> hashes;
  for (IdAndHash& row : rows) hashes.emplace(std::move(row.first), std::move(row.second));
  return hashes;
}

WikiResult<std::vector<std::string>> read_page_ids(StatementCache& cache) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, cache.get(pages_table::kSelectIds));
  return collect_readable_rows(*stmt, [](const Row& row) { return row.text(0); });
}

WikiResult<bool> has_no_pages(StatementCache& cache) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, cache.get(pages_table::kSelectIsEmpty));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
  if (!has_row) return failure(WikiError::sql("no page count"));
  WIKI_ASSIGN_OR_RETURN(int64_t none, stmt->row().int64(0));
  stmt->reset();
  return none != 0;
}

// Takes the pipeline's results in walk order and hands each page to the
// batch. `after_page` runs after each file.
template <typename AfterPage>
WikiResult<void> write_walked_pages(const WikiWalk& walk,
                                    const std::unordered_map<std::string, std::string>& hashes,
                                    WriteBatch& batch, ReindexReport& report,
                                    AfterPage after_page) {
  PagePipeline pipeline(walk.files, hashes);
  for (const WalkedFile& file : walk.files) {
    PreparedPage page = pipeline.next();
    report.scanned += 1;
    switch (page.state) {
      case PreparedPage::State::Unchanged:
        report.unchanged += 1;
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
  StatementCache cache(conn);
  WriteBatch batch(cache, report);
  WIKI_TRY(batch.begin());
  WIKI_ASSIGN_OR_RETURN(KeptBlockState kept, load_index_block_meta(cache));
  WIKI_TRY(batch.begin_bulk());
  const std::unordered_map<std::string, std::string> no_hashes;
  WIKI_TRY(write_walked_pages(walk, no_hashes, batch, report, [] { return WikiResult<void>(); }));
  WIKI_TRY(batch.commit(&kept));
  return report;
}

// Only the changed files are written, in batches; pages whose files were
// not found are removed after the walk.
WikiResult<ReindexReport> sync_changed_pages(Connection& conn, StatementCache& cache,
                                             const WikiWalk& walk, ReindexReport report) {
  WIKI_ASSIGN_OR_RETURN(auto stored_hashes, read_stored_hashes(cache));
  WriteBatch batch(cache, report);
  WIKI_TRY(write_walked_pages(walk, stored_hashes, batch, report, [&]() -> WikiResult<void> {
    if (batch.pages() >= kSyncBatchPages) WIKI_TRY(batch.commit());
    return {};
  }));
  WIKI_TRY(batch.commit());

  std::unordered_set<std::string_view> seen;
  seen.reserve(walk.files.size());
  for (const WalkedFile& file : walk.files) seen.insert(file.page_id);
  // Each deletion commits by itself.
  WIKI_ASSIGN_OR_RETURN(std::vector<std::string> ids, read_page_ids(cache));
  for (const std::string& id : ids) {
    if (seen.count(id) || is_under_any(id, walk.unreadable_folders)) continue;
    WIKI_TRY(run(cache, pages_table::kDeleteById, id));
    report.deleted += 1;
  }
  if (report.deleted > 0) WIKI_TRY(resolve_refs(conn));
  return report;
}

}  // namespace

std::string reindex_report_json(const ReindexReport& report) {
  std::string out;
  write_json_text(report, out);
  return out;
}

WikiResult<ReindexReport> rescan_wiki(const WikiIndex& index, bool full) {
  const WikiWalk walk = walk_wiki(index.root());
  ReindexReport report;
  report.errors += walk.bad_names;

  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  bool load_all = full;
  if (!load_all) {
    // An index without pages has nothing to compare, keep or delete: its
    // first sync is a load of every page.
    StatementCache cache(conn.get());
    WIKI_ASSIGN_OR_RETURN(load_all, has_no_pages(cache));
    if (!load_all) return sync_changed_pages(conn.get(), cache, walk, report);
  }
  WIKI_ASSIGN_OR_RETURN(report, load_all_pages(conn.get(), walk, report));
  // The load rewrote the whole database into the log; folding it back now
  // keeps later readers from searching a long log.
  (void)conn->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  return report;
}

WikiResult<ReindexReport> rebuild_index(const WikiIndex& index) { return rescan_wiki(index, true); }

WikiResult<ReindexReport> sync_index(const WikiIndex& index) { return rescan_wiki(index, false); }

WikiResult<ReindexReport> startup_sync() {
  auto index = wiki_index();
  if (!index.ok()) return failure(WikiError::other(index.error()));
  return rescan_wiki(**index, false);
}

}  // namespace wiki
