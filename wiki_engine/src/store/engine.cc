#include "wiki_engine/store/engine.h"

#include <sys/stat.h>

#include <system_error>

#include "sqlite/damage_mark.h"
#include "store/cjk_pairs.h"
#include "store/log_checkpointer.h"
#include "store/lower_text.h"
#include "store/search_rank.h"
#include "store/speed_indexes.h"
#include "util/background_job.h"
#include "wiki_engine/store/planner_stats.h"
#include "wiki_engine/store/schema.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// One text, the statements separated by a line break and 17 spaces.
constexpr char kConnectionPragmas[] =
    "PRAGMA journal_mode = WAL;\n"
    "                 PRAGMA synchronous = NORMAL;\n"
    "                 PRAGMA foreign_keys = ON;\n"
    "                 PRAGMA temp_store = MEMORY;\n"
    "                 PRAGMA cache_size = -32000;";

// Every entry of the folder of replaced files; one that cannot be removed
// is left to the next sweep.
void remove_replaced_files(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code ignored;
    std::filesystem::remove(it->path(), ignored);
  }
}

WikiResult<void> create_folder(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return failure(WikiError::io(ec.message()));
  return {};
}

}  // namespace

WikiIndex::WikiIndex(std::filesystem::path root, std::shared_ptr<ConnectionPool> pool)
    : root_(std::move(root)),
      pool_(std::move(pool)),
      log_checkpointer_(std::make_unique<LogCheckpointer>(pool_)),
      replaced_files_sweeper_(std::make_unique<BackgroundJob>(
          [folder = replaced_files_dir(root_)] { remove_replaced_files(folder); })) {
  struct stat st {};
  if (::stat(index_db_path(root_).c_str(), &st) == 0) {
    opened_device_ = static_cast<uint64_t>(st.st_dev);
    opened_inode_ = static_cast<uint64_t>(st.st_ino);
  }
}

std::optional<std::string> WikiIndex::replaced_file() const {
  const std::filesystem::path db_path = index_db_path(root_);
  struct stat st {};
  if (::stat(db_path.c_str(), &st) != 0) return "the database file is gone";
  if (!S_ISREG(st.st_mode)) return "not a file";
  if (static_cast<uint64_t>(st.st_dev) != opened_device_ ||
      static_cast<uint64_t>(st.st_ino) != opened_inode_) {
    return "another file took its place";
  }
  // Every open leaves at least the schema's pages in the file.
  if (st.st_size == 0) return "emptied";
  struct stat mark {};
  if (::lstat(damage_mark_path(db_path).c_str(), &mark) == 0)
    return "a connection found it damaged";
  return std::nullopt;
}

// The space it was asked to free is free before it closes: nothing else
// frees it until the next rename or open.
WikiIndex::~WikiIndex() { replaced_files_sweeper_->wait_idle(); }

void WikiIndex::copy_log_later() const { log_checkpointer_->request(); }

void WikiIndex::wait_for_log_copy() const { log_checkpointer_->wait_idle(); }

void WikiIndex::free_replaced_files_later() const {
  // Most callers have nothing kept aside: no thread is woken for them.
  std::error_code ec;
  if (std::filesystem::is_empty(replaced_files_dir(root_), ec) || ec) return;
  replaced_files_sweeper_->request();
}

void WikiIndex::wait_for_freed_files() const { replaced_files_sweeper_->wait_idle(); }

void WikiIndex::record_written_path(const std::filesystem::path& path) const {
  std::lock_guard lock(written_mu_);
  written_paths_.insert(path);
}

std::set<std::filesystem::path> WikiIndex::written_paths() const {
  std::lock_guard lock(written_mu_);
  return written_paths_;
}

WikiResult<void> configure_connection(Connection& conn) {
  WIKI_TRY(conn.exec(kConnectionPragmas));
  WIKI_TRY(register_cjk_pairs(conn));
  WIKI_TRY(register_lower_text(conn));
  return register_search_rank(conn);
}

WikiResult<Connection> open_index_connection(const std::filesystem::path& db_path) {
  WIKI_ASSIGN_OR_RETURN(Connection conn, Connection::open(db_path.string()));
  // Takes only on a new, empty file, before the switch to WAL; a file that
  // has pages keeps their size (a rebuild empties the tables in place, so
  // it keeps it too). A small save rewrites a handful of pages, each a row
  // it must change, so its bytes follow the page size; a full load writes
  // every page whatever their size.
  WIKI_TRY(conn.exec("PRAGMA page_size = 4096"));
  WIKI_TRY(configure_connection(conn));
  return conn;
}

std::filesystem::path index_db_path(const std::filesystem::path& root) {
  return root / ".index" / "wiki.db";
}

std::filesystem::path replaced_files_dir(const std::filesystem::path& root) {
  return root / ".index" / "replaced";
}

WikiResult<void> ensure_wiki_dirs_at(const std::filesystem::path& root) {
  for (const char* folder : {"daily", "concepts", "sources", "pages", "raw"}) {
    WIKI_TRY(create_folder(root / folder));
  }
  return {};
}

WikiResult<void> ensure_wiki_dirs() {
  WIKI_ASSIGN_OR_RETURN(std::filesystem::path root, resolve_wiki_root());
  return ensure_wiki_dirs_at(root);
}

WikiResult<void> make_index_folders(const std::filesystem::path& root) {
  // A page folder that cannot be made (say a file named "daily") must not
  // keep the wiki from opening.
  (void)ensure_wiki_dirs_at(root);
  WIKI_TRY(create_folder(root));
  return create_folder(root / ".index");
}

WikiResult<std::unique_ptr<WikiIndex>> open_index_handle(const std::filesystem::path& root,
                                                         const PoolSettings& settings) {
  const std::filesystem::path db_path = index_db_path(root);
  // Switching a new file to WAL takes an exclusive lock; when the pool's
  // connections race to do it, SQLite refuses some of them at once (busy
  // without waiting), which would cost a retry delay and an error in the
  // log. One connection switches it first; the pool reports any real error.
  (void)open_index_connection(db_path);
  auto pool =
      ConnectionPool::create([db_path] { return open_index_connection(db_path); }, settings);
  if (!pool.ok()) return failure(WikiError::other("pool init: " + pool.error().message));

  {
    WIKI_ASSIGN_OR_RETURN(PooledConnection conn, (*pool)->take());
    WIKI_TRY(run_migrations(*conn));
    // Only speed depends on the statistics; a wiki opens without them.
    (void)ensure_planner_stats(*conn);
    (void)ensure_speed_indexes(*conn);
    WIKI_TRY(set_meta(*conn, "wiki_root", utf8_lossy(root.string())));
  }
  auto index = std::make_unique<WikiIndex>(root, std::move(pool).value());
  // What a process that stopped mid-rename kept aside.
  index->free_replaced_files_later();
  return index;
}

}  // namespace wiki
