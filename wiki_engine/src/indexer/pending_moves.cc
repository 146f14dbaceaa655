#include "indexer/pending_moves.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "sqlite/collect_rows.h"
#include "store/pending_moves_table.h"
#include "util/side_by_side.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/staged_file.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

WikiError io_error(int error_number) { return WikiError::io(os_error_text(error_number)); }

bool exists_at(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The page a staged file is about to replace gets a second name in the
// folder of replaced files, so that the rename over it does not wait for
// the file system to free the old file's space (a discard of its blocks,
// on some); the index frees it later. Where no such name can be made, the
// old file goes with the rename, as it would anyway.
void keep_replaced_aside(const fs::path& root, const fs::path& page) {
  static std::atomic<uint64_t> next = 0;
  const fs::path aside =
      replaced_files_dir(root) / (std::to_string(::getpid()) + "-" + std::to_string(next++));
  (void)::link(page.c_str(), aside.c_str());
}

WikiResult<void> carry_out(const fs::path& root, const FileMove& move) {
  const fs::path from = root / move.from;
  const fs::path to = root / move.to;
  if (!exists_at(from)) return {};
  if (move.replace) {
    keep_replaced_aside(root, to);
    if (::rename(from.c_str(), to.c_str()) != 0) return failure(io_error(errno));
    return {};
  }
  WIKI_TRY(create_dirs(to.parent_path()));
  WIKI_ASSIGN_OR_RETURN(RenameOutcome moved, rename_no_replace(from, to));
  (void)moved;  // a name taken meanwhile keeps what took it
  return {};
}

// `job(i)` for every i below `count`, side by side; the first failure in
// the order of i.
WikiResult<void> side_by_side_in_order(size_t count,
                                       const std::function<WikiResult<void>(size_t)>& job) {
  std::vector<std::optional<WikiError>> failed(count);
  run_side_by_side(count, kDiskWaitThreads, [&](size_t i) {
    WikiResult<void> done = job(i);
    if (!done.ok()) failed[i] = std::move(done).error();
  });
  for (std::optional<WikiError>& error : failed) {
    if (error) return failure(std::move(*error));
  }
  return {};
}

// The moves [begin, end) side by side: the staged files of many pages put
// in place at once, as each rename over a page can wait on the file
// system. The first failure in list order is returned.
WikiResult<void> carry_out_side_by_side(const fs::path& root, const std::vector<FileMove>& moves,
                                        size_t begin, size_t end,
                                        const std::function<void()>& after_each) {
  return side_by_side_in_order(end - begin, [&](size_t i) -> WikiResult<void> {
    WIKI_TRY(carry_out(root, moves[begin + i]));
    if (after_each) after_each();
    return {};
  });
}

// The end of the run of moves from `begin` that may go side by side: moves
// that put a staged file over a page, each over a different one. Every
// other move keeps its place in the order.
size_t side_by_side_run_end(const std::vector<FileMove>& moves, size_t begin) {
  std::set<fs::path> targets;
  size_t end = begin;
  while (end < moves.size() && moves[end].replace && targets.insert(moves[end].to).second) ++end;
  return std::max(end, begin + 1);
}

WikiResult<FileMove> move_from_row(const Row& row) {
  FileMove move;
  WIKI_ASSIGN_OR_RETURN(std::string from, row.text(0));
  WIKI_ASSIGN_OR_RETURN(std::string to, row.text(1));
  WIKI_ASSIGN_OR_RETURN(int64_t replace, row.int64(2));
  move.from = from;
  move.to = to;
  move.replace = replace != 0;
  return move;
}

}  // namespace

MovesLock::~MovesLock() {
  if (fd_ >= 0) ::close(fd_);
}

WikiResult<MovesLock> lock_moves(const fs::path& root) {
  const fs::path file = index_db_path(root).parent_path() / "moves.lock";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return failure(io_error(errno));
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(fd);
    return failure(io_error(err));
  }
  return MovesLock(fd);
}

WikiResult<void> record_moves(Connection& tx, const std::vector<FileMove>& moves) {
  WIKI_ASSIGN_OR_RETURN(Statement * insert, tx.cached(pending_moves_table::kInsert));
  for (const FileMove& move : moves) {
    WIKI_TRY(insert->bind_all(move.from.string(), move.to.string(), move.replace ? 1 : 0));
    WIKI_TRY(insert->run());
    insert->reset();
  }
  return {};
}

WikiResult<void> carry_out_moves(Connection& conn, const fs::path& root,
                                 const std::vector<FileMove>& moves,
                                 const std::function<void()>& after_each) {
  WIKI_TRY(make_moves(root, moves, after_each));
  return clear_moves(conn);
}

WikiResult<void> make_moves(const fs::path& root, const std::vector<FileMove>& moves,
                            const std::function<void()>& after_each) {
  (void)create_dirs(replaced_files_dir(root));
  for (size_t begin = 0; begin < moves.size();) {
    const size_t end = side_by_side_run_end(moves, begin);
    WIKI_TRY(carry_out_side_by_side(root, moves, begin, end, after_each));
    begin = end;
  }
  std::set<fs::path> folders;
  for (const FileMove& move : moves) {
    folders.insert((root / move.from).parent_path());
    folders.insert((root / move.to).parent_path());
  }
  // Side by side, the folders' flushes share the file system's commits.
  const std::vector<fs::path> listed(folders.begin(), folders.end());
  return side_by_side_in_order(listed.size(), [&](size_t i) -> WikiResult<void> {
    if (!exists_at(listed[i])) return {};
    return sync_folder(listed[i]);
  });
}

WikiResult<void> clear_moves(Connection& conn) {
  return conn.exec(pending_moves_table::kDeleteAll);
}

WikiResult<void> finish_pending_moves(const MovesLock& held, Connection& conn,
                                      const fs::path& root) {
  (void)held;
  std::vector<FileMove> moves;
  {
    WIKI_ASSIGN_OR_RETURN(Statement * select, conn.cached(pending_moves_table::kSelectAll));
    WIKI_ASSIGN_OR_RETURN(moves, collect_rows(*select, move_from_row));
  }
  if (moves.empty()) return {};
  return carry_out_moves(conn, root, moves);
}

}  // namespace wiki
