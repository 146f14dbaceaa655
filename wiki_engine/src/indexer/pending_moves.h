// File moves that a committed index transaction promised. A page rename
// writes the index as it will be after the rename, together with the list
// of renames that bring the files there, in one transaction, and carries
// the list out after the commit. A crash before the commit moved nothing
// (the staged temporary files go with the start-up cleaning); a crash after
// it leaves the list, which the next rescan carries out before it looks at
// the files. Either way no page ends up under two names or none, and no
// link names a page by a name the index and the files disagree on.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

struct FileMove {
  std::filesystem::path from;  // relative to the wiki root
  std::filesystem::path to;
  // A staged file put over its page; otherwise the move never replaces
  // anything.
  bool replace = false;
};

// One writer or finisher of the list at a time, across processes. The lock
// dies with a killed process, so holding it means no list is half done by
// someone still running.
class MovesLock {
 public:
  MovesLock(MovesLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  MovesLock& operator=(MovesLock&&) = delete;
  ~MovesLock();

 private:
  friend WikiResult<MovesLock> lock_moves(const std::filesystem::path& root);
  explicit MovesLock(int fd) : fd_(fd) {}
  int fd_;
};

// Blocks until the lock is had.
WikiResult<MovesLock> lock_moves(const std::filesystem::path& root);

// Adds the moves to the list, on the caller's transaction.
WikiResult<void> record_moves(Connection& tx, const std::vector<FileMove>& moves);

// Carries the moves out in order, each one skipped when it is already done
// (its source is gone) or can no longer be done (a name it must not replace
// was taken), makes them durable and empties the list. A run of moves that
// put staged files over different pages goes side by side, as their order
// among themselves does not matter. `after_each` runs after every move, on
// whichever thread made it. A page that a staged file replaces is kept
// aside in replaced_files_dir(root) (store/engine.h) until the caller has
// the index free it (WikiIndex::free_replaced_files_later). Under the
// moves lock.
WikiResult<void> carry_out_moves(Connection& conn, const std::filesystem::path& root,
                                 const std::vector<FileMove>& moves,
                                 const std::function<void()>& after_each = {});

// carry_out_moves in two halves, for a caller with other work on the
// connection while the files move: the moves made and made durable, which
// needs no connection, then the list emptied.
WikiResult<void> make_moves(const std::filesystem::path& root, const std::vector<FileMove>& moves,
                            const std::function<void()>& after_each = {});
WikiResult<void> clear_moves(Connection& conn);

// Carries out a list a crash left behind, if any; the caller holds the lock.
// A rescan holds it throughout, so that it never walks the files of a rename
// whose index is committed and whose files are still moving.
WikiResult<void> finish_pending_moves(const MovesLock& held, Connection& conn,
                                      const std::filesystem::path& root);

}  // namespace wiki
