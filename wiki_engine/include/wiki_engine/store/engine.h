// WikiIndex: the engine handle over one wiki root and its index database:
// the root, the connection pool and the files written through it. The
// operations are free functions over it, each declared in the header of its
// feature. One handle per process, opened on first use (WikiIndexCell,
// wiki_index() in indexer/open_index.h) and kept until the process ends. Operations take one pooled
// connection for their whole run and pass that Connection& to the engine functions they call, so no
// operation ever holds two.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/sqlite/pool.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

class BackgroundJob;
class LogCheckpointer;

class WikiIndex {
 public:
  WikiIndex(std::filesystem::path root, std::shared_ptr<ConnectionPool> pool);
  ~WikiIndex();
  WikiIndex(const WikiIndex&) = delete;
  WikiIndex& operator=(const WikiIndex&) = delete;

  // The root as resolved at open: not canonicalised, no separator added.
  const std::filesystem::path& root() const { return root_; }
  ConnectionPool& pool() const { return *pool_; }
  // A checked connection from the pool; WikiError::pool on timeout.
  WikiResult<PooledConnection> connection() const { return pool_->take(); }

  // Writers record the absolute path of a file just before writing it.
  void record_written_path(const std::filesystem::path& path) const;
  std::set<std::filesystem::path> written_paths() const;

  // Has the write-ahead log copied into the database on the index's own
  // thread, for a writer whose commit left a long log and that should not
  // wait for the copy. wait_for_log_copy returns once none is asked for or
  // runs.
  void copy_log_later() const;
  void wait_for_log_copy() const;

  // Frees, on the index's own thread, the space of the page files that
  // file moves replaced and kept aside in replaced_files_dir, so that the
  // writer does not wait for the file system to free it.
  // wait_for_freed_files returns once none is asked for or runs.
  void free_replaced_files_later() const;
  void wait_for_freed_files() const;

  // Why the index database file is no longer the one the pool opened (gone,
  // another file in its place, emptied, not a file, marked damaged by a
  // connection, or its header overwritten or at odds with its size); none
  // while it is. One stat, one lstat and a read of the header: asked
  // before every command.
  std::optional<std::string> replaced_file() const;

  // For a handle whose file was replaced: its pool lends no more and
  // closes its connections (ConnectionPool::retire), each so that SQLite
  // leaves the journal files at the database's path alone, since they are
  // the new file's now; gives the caller the last one.
  WikiResult<PooledConnection> retire() const;

 private:
  const std::filesystem::path root_;
  const std::shared_ptr<ConnectionPool> pool_;
  // The database file's device and inode when the handle opened it.
  uint64_t opened_device_ = 0;
  uint64_t opened_inode_ = 0;
  uint32_t opened_page_size_ = 0;
  mutable std::mutex written_mu_;
  mutable std::set<std::filesystem::path> written_paths_;
  // Last, so that they stop before anything they use goes.
  const std::unique_ptr<LogCheckpointer> log_checkpointer_;
  const std::unique_ptr<BackgroundJob> replaced_files_sweeper_;
};

// A handle opened by the first get() and kept as long as the cell;
// concurrent first callers wait for that open. A failed open leaves the
// handle unopened, so the next call tries again; its text is "failed to open
// wiki index: " followed by the error's debug form.
// With a reopener, each get() first asks the handle whether its database
// file is still the one it opened; when not, the reopener makes a new handle
// from the stale one, and callers that come meanwhile wait for it. A stale
// handle is kept as long as the cell, since a command that took it may
// still run, but with its connections closed (WikiIndex::retire).
class WikiIndexCell {
 public:
  using Opener = std::function<WikiResult<std::unique_ptr<WikiIndex>>()>;
  using Reopener =
      std::function<WikiResult<std::unique_ptr<WikiIndex>>(const WikiIndex&, const std::string&)>;
  explicit WikiIndexCell(Opener open, Reopener reopen = {})
      : open_(std::move(open)), reopen_(std::move(reopen)) {}
  WikiIndexCell(const WikiIndexCell&) = delete;
  WikiIndexCell& operator=(const WikiIndexCell&) = delete;

  Result<const WikiIndex*, std::string> get();

 private:
  bool current(const WikiIndex* index) const;

  const Opener open_;
  const Reopener reopen_;
  std::mutex open_mu_;
  std::unique_ptr<WikiIndex> owned_;               // written under open_mu_
  std::vector<std::unique_ptr<WikiIndex>> stale_;  // written under open_mu_
  std::atomic<const WikiIndex*> opened_{nullptr};
};

// The folders an index needs under `root`: the five page folders (one that
// cannot be made is no failure), the root itself and its ".index" folder.
WikiResult<void> make_index_folders(const std::filesystem::path& root);
// The handle over the index database under `root`, migrated and with its
// speed indexes. It does not look at a damaged file; open_wiki_index_at
// (indexer/open_index.h) is the open that does.
WikiResult<std::unique_ptr<WikiIndex>> open_index_handle(const std::filesystem::path& root,
                                                         const PoolSettings& settings);

// TAVO_WIKI_ROOT trimmed of white space when it is valid UTF-8 and not
// blank; otherwise the home folder joined with ".kelvo/wiki". Without a
// home folder: WikiError::io("Could not find home directory").
WikiResult<std::filesystem::path> resolve_wiki_root();
// The same rule over a root named by the caller (a command line's root)
// instead of the environment.
WikiResult<std::filesystem::path> resolve_wiki_root_text(std::string_view named);

// Creates the five page folders under the resolved root, stopping at the
// first failure.
WikiResult<void> ensure_wiki_dirs();
WikiResult<void> ensure_wiki_dirs_at(const std::filesystem::path& root);

// The index database file under a root: <root>/.index/wiki.db.
std::filesystem::path index_db_path(const std::filesystem::path& root);
// Where file moves keep the page files they replaced until the index frees
// them: <root>/.index/replaced. Nothing in it is ever read.
std::filesystem::path replaced_files_dir(const std::filesystem::path& root);

// Runs the per-connection PRAGMA batch (WAL, synchronous NORMAL, foreign
// keys, in-memory temp store, 32000 KiB cache) and adds the search rank
// function wiki_bm25.
WikiResult<void> configure_connection(Connection& conn);
// Opens one configured connection on an index database file.
WikiResult<Connection> open_index_connection(const std::filesystem::path& db_path);

}  // namespace wiki
