#include "wiki_engine/store/engine.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <system_error>

#include "sqlite/damage_mark.h"
#include "sqlite/file_header.h"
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

// What the header `conn`'s file handle reads, the file `size` bytes long,
// says is wrong with it; a page size other than the one opened is one.
std::optional<HeaderFault> header_fault_of(Connection& conn, uint64_t size,
                                           uint32_t opened_page_size) {
  std::optional<FileHeader> header = read_file_header(conn);
  if (!header) return HeaderFault{"cut short", false};
  if (opened_page_size != 0 && header->page_size != opened_page_size) {
    return HeaderFault{"not a database", true};
  }
  return header_fault(*header, size);
}

// Whether a checkpoint of another connection is in progress on the file:
// one of `conn`'s own is then refused.
bool another_checkpoint_runs(Connection& conn) {
  auto stmt = conn.prepare("PRAGMA wal_checkpoint(PASSIVE)");
  if (!stmt.ok()) return conn.last_failure_was_busy();
  auto ran = stmt->step();
  if (!ran.ok()) return conn.last_failure_was_busy();
  if (!*ran) return false;
  auto blocked = stmt->row().int64(0);
  return !blocked.ok() || *blocked != 0;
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
  // Through a connection: a descriptor of our own, closed, would drop the
  // locks SQLite holds on the file.
  if (auto conn = pool_->take(); conn.ok()) {
    if (std::optional<FileHeader> header = read_file_header(**conn)) {
      opened_page_size_ = header->page_size;
    }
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
  // Bytes written over the file in place keep its inode and size. Read
  // through a connection's own file handle, for the reason above.
  auto conn = connection();
  if (!conn.ok()) return std::nullopt;  // the command meets the failure itself
  std::optional<HeaderFault> fault =
      header_fault_of(**conn, static_cast<uint64_t>(st.st_size), opened_page_size_);
  if (!fault || fault->hard) return fault ? std::optional(fault->reason) : std::nullopt;
  // A checkpoint writes the header's page before the pages it counts, so
  // another connection's may show a cut file for a moment. A checkpoint of
  // our own does not run while one is in progress: a fault that outlasts
  // it was not one.
  if (another_checkpoint_runs(**conn)) return std::nullopt;
  if (::stat(db_path.c_str(), &st) != 0) return "the database file is gone";
  fault = header_fault_of(**conn, static_cast<uint64_t>(st.st_size), opened_page_size_);
  return fault ? std::optional(fault->reason) : std::nullopt;
}

WikiResult<PooledConnection> WikiIndex::retire() const {
  return pool_->retire([](Connection& conn) {
    // The last connection of a file to close removes the -wal and -shm
    // beside the path it was opened at, by name.
    int keep = 1;
    (void)sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
  });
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
