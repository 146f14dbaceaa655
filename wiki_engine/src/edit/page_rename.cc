#include "wiki_engine/edit/page_rename.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "indexer/ingest.h"
#include "indexer/page_file.h"
#include "indexer/page_move.h"
#include "indexer/page_rows.h"
#include "indexer/pending_moves.h"
#include "sqlite/scoped_pragma.h"
#include "store/fts_rows.h"
#include "util/side_by_side.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/edit/ref_rewrite.h"
#include "wiki_engine/indexer/resolve.h"
#include "wiki_engine/query/page_links.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/hash.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/staged_file.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Anything at the path, a dangling link included.
bool something_at(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The file stem of a page id: the last part without its last extension.
std::optional<std::string> page_stem(std::string_view page_id) {
  const fs::path name = wiki_file_path("", page_id).filename();
  if (name.empty()) return std::nullopt;
  std::string stem = name.stem().native();
  if (stem.empty() || !is_utf8(stem)) return std::nullopt;
  return stem;
}

bool begins_path(std::string_view text, size_t at) {
  if (at == 0) return true;
  static constexpr std::string_view kBoundaries = "/\\([<\"'` \t\r\n|=!";
  return kBoundaries.find(text[at - 1]) != std::string_view::npos;
}

// The locks of every page a rename writes, taken in the byte order of their
// paths so that two renames cannot wait for each other; spellings of one
// file share one lock.
WikiResult<std::vector<PageFileLock>> lock_pages(const fs::path& root,
                                                 const std::vector<std::string>& page_ids) {
  std::vector<std::pair<std::string, const std::string*>> by_path;  // path, page id
  by_path.reserve(page_ids.size());
  for (const std::string& id : page_ids) by_path.emplace_back(wiki_file_path("", id).string(), &id);
  std::sort(by_path.begin(), by_path.end());
  by_path.erase(std::unique(by_path.begin(), by_path.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                by_path.end());
  std::vector<PageFileLock> locks;
  locks.reserve(by_path.size());
  for (const auto& [path, id] : by_path) {
    WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(root, *id));
    locks.push_back(std::move(lock));
  }
  return locks;
}

WikiError target_exists(std::string_view to) {
  return WikiError::other("target page already exists: " + std::string(to));
}

WikiError assets_exist(const fs::path& folder) {
  return WikiError::other("target assets directory already exists: " + utf8_lossy(folder.native()));
}

// The text with "<old stem>.assets/" turned into "<new stem>.assets/" where
// it begins a path; none when nothing changed.
WikiResult<std::optional<std::string>> assets_prefix_rewritten(std::string_view text,
                                                               std::string_view from,
                                                               std::string_view to) {
  const std::optional<std::string> old_stem = page_stem(from);
  if (!old_stem) return failure(WikiError::other("invalid page path: " + std::string(from)));
  const std::optional<std::string> new_stem = page_stem(to);
  if (!new_stem) return failure(WikiError::other("invalid page path: " + std::string(to)));
  if (*old_stem == *new_stem) return std::optional<std::string>();

  const std::string old_prefix = *old_stem + ".assets/";
  const std::string new_prefix = *new_stem + ".assets/";
  std::string out;
  size_t copied = 0;
  for (size_t at = text.find(old_prefix); at != std::string::npos;
       at = text.find(old_prefix, at + 1)) {
    if (at < copied || !begins_path(text, at)) continue;
    out.append(text, copied, at - copied);
    out.append(new_prefix);
    copied = at + old_prefix.size();
  }
  if (copied == 0) return std::optional<std::string>();
  out.append(text, copied);
  return std::optional<std::string>(std::move(out));
}

// For the crash tests: with DIDURAZIV_RENAME_KILL_AT=N the process kills
// itself at step N of a rename (1: files staged, 2: index committed, 3 on:
// after each file move), as a crash or a power cut would stop it there.
void crash_point(int step) {
  static const int kill_at = [] {
    const char* value = std::getenv("DIDURAZIV_RENAME_KILL_AT");
    return value ? std::atoi(value) : 0;
  }();
  if (step == kill_at) ::kill(::getpid(), SIGKILL);
}

// A page's new text, staged beside the file it will replace, with the rows
// the index gets for it. The staged file keeps its inode and time through
// the rename, so its stat is the page's.
struct StagedPage {
  StagedFile file;
  PageRows rows;
  uint64_t rewritten = 0;  // links to the renamed page in a linking page
};

WikiResult<StagedPage> stage_page(const fs::path& file, const fs::path& path_for_rows,
                                  std::string page_id, std::string text, int64_t now) {
  const int64_t checked_ns = now_unix_nanos();
  WIKI_ASSIGN_OR_RETURN(StagedFile staged, stage_file(file, text));
  PageFile page;
  struct stat st {};
  if (::stat(staged.temp().c_str(), &st) == 0) {
    page.stamp = stamp_of(st, checked_ns);
    page.mtime_ns = page.stamp.mtime_ns;
  }
  page.content_hash = content_hash(text);
  page.bytes = std::move(text);
  PageRows rows = build_page_rows(path_for_rows, std::move(page_id), page, now);
  return StagedPage{std::move(staged), std::move(rows)};
}

// A linking page with its links to the renamed page rewritten and staged;
// none when it has none, or when it is gone, unreadable or outside the
// root: the references it held are no longer there to follow.
WikiResult<std::optional<StagedPage>> stage_linking_page(const fs::path& root,
                                                         const std::string& page_id,
                                                         const std::vector<std::string>& forms,
                                                         std::string_view target, int64_t now) {
  WikiResult<fs::path> file = page_file_inside_root(root, page_id);
  if (!file.ok()) return std::optional<StagedPage>();
  WikiResult<std::string> text = read_text_file(*file);
  if (!text.ok()) return std::optional<StagedPage>();
  TextRewrite rewritten = rewrite_page_links_in_text(*text, forms, target);
  if (rewritten.count == 0) return std::optional<StagedPage>();
  WIKI_ASSIGN_OR_RETURN(StagedPage page,
                        stage_page(*file, *file, page_id, std::move(rewritten.text), now));
  page.rewritten = rewritten.count;
  return std::optional<StagedPage>(std::move(page));
}

// What staging one linking page gave, filled in by whichever thread staged it.
struct LinkingSlot {
  std::optional<StagedPage> page;
  std::optional<WikiError> error;
};

fs::path inside(const fs::path& root, const fs::path& path) {
  return path.lexically_relative(root);
}

// Everything a rename writes, prepared before any of it is visible: the
// new texts staged, the rows built, the file moves listed in the order
// they are carried out.
struct RenamePlan {
  std::vector<StagedPage> pages;       // the moved page first when its text changes
  std::optional<PageRows> moved_rows;  // when its text stays
  std::vector<FileMove> moves;
  uint64_t rewritten = 0;
  bool moved_assets = false;
};

struct RenameNames {
  std::string_view from, to;
  std::string old_id, new_id;
  fs::path old_file, new_file;
};

// How the links to the renamed page are written anew.
struct LinkRewrite {
  std::vector<std::string> forms;  // page_link_forms of the old id
  std::string target;              // page_link_target of the new id
  int64_t now = 0;                 // the time of the rows
};

// The checks, the new folders and the moved page: its file moves listed,
// and its new text staged when its attachment paths or its links to
// itself change, else its rows built from the text it keeps.
WikiResult<RenamePlan> plan_moved_page(const WikiIndex& index, const RenameNames& n,
                                       const LinkRewrite& links) {
  const fs::path& root = index.root();
  if (!something_at(n.old_file)) return failure(WikiError::page_not_found(std::string(n.from)));
  if (something_at(n.new_file)) return failure(target_exists(n.to));
  const fs::path old_assets = page_assets_dir(root, n.from);
  const fs::path new_assets = page_assets_dir(root, n.to);
  RenamePlan plan;
  plan.moved_assets = something_at(old_assets);
  if (plan.moved_assets && something_at(new_assets)) return failure(assets_exist(new_assets));
  WIKI_TRY(create_dirs(n.new_file.parent_path()));
  if (plan.moved_assets) WIKI_TRY(create_dirs(new_assets.parent_path()));

  // Its attachment paths, then its links to itself.
  WIKI_ASSIGN_OR_RETURN(std::optional<PageFile> file, read_page_file(n.old_file));
  if (!file) return failure(WikiError::page_not_found(std::string(n.from)));
  std::string moved_text = file->bytes;
  bool moved_changed = false;
  if (plan.moved_assets) {
    WIKI_ASSIGN_OR_RETURN(std::optional<std::string> renamed,
                          assets_prefix_rewritten(moved_text, n.from, n.to));
    if (renamed) {
      moved_text = std::move(*renamed);
      moved_changed = true;
    }
  }
  if (is_utf8(moved_text)) {
    TextRewrite self = rewrite_page_links_in_text(moved_text, links.forms, links.target);
    if (self.count > 0) {
      plan.rewritten += self.count;
      moved_text = std::move(self.text);
      moved_changed = true;
    }
  }
  plan.moves.push_back({inside(root, n.old_file), inside(root, n.new_file), false});
  if (plan.moved_assets)
    plan.moves.push_back({inside(root, old_assets), inside(root, new_assets), false});
  if (moved_changed) {
    // Staged beside the old file, so that it keeps the file's mode.
    WIKI_ASSIGN_OR_RETURN(StagedPage page, stage_page(n.old_file, n.new_file, n.new_id,
                                                      std::move(moved_text), links.now));
    plan.moves.push_back({inside(root, page.file.temp()), inside(root, n.new_file), true});
    plan.pages.push_back(std::move(page));
  } else {
    plan.moved_rows = build_page_rows(n.new_file, n.new_id, *file, links.now);
  }
  return plan;
}

// Every other linking page, side by side: each one's staging waits for its
// own fsync, and meanwhile the rows of those staged so far are written on
// the caller's transaction, in the order of `linking`. The plan lists the
// pages in that order too. The first failure of a staging in that order is
// returned, before any failure of a write.
WikiResult<void> stage_and_write_linking_pages(Connection& tx, const fs::path& root,
                                               const RenameNames& n, const LinkRewrite& links,
                                               const std::vector<std::string>& linking,
                                               RenamePlan& plan,
                                               std::vector<PageRefChange>& changes) {
  std::vector<LinkingSlot> slots(linking.size());
  std::atomic<bool> staging_failed = false;
  std::optional<WikiError> write_error;
  run_taking_in_order(
      linking.size(), kDiskWaitThreads,
      [&](size_t i) {
        // Past a failure in the order nothing more is used.
        if (linking[i] == n.old_id || staging_failed) return;
        WikiResult<std::optional<StagedPage>> staged =
            stage_linking_page(root, linking[i], links.forms, links.target, links.now);
        if (!staged.ok()) {
          slots[i].error = std::move(staged).error();
        } else if (staged->has_value()) {
          slots[i].page.emplace(std::move(**staged));
        }
      },
      [&](size_t i) {
        LinkingSlot& slot = slots[i];
        if (staging_failed) return;
        if (slot.error) {
          staging_failed = true;
          return;
        }
        if (!slot.page) return;
        StagedPage& page = *slot.page;
        if (!write_error) {
          WikiResult<WrittenCounts> written = write_page_rows_unresolved(tx, page.rows, changes);
          if (!written.ok()) write_error = std::move(written).error();
        }
        plan.rewritten += page.rewritten;
        plan.moves.push_back(
            {inside(root, page.file.temp()), inside(root, page.file.target()), true});
        plan.pages.push_back(std::move(page));
      });
  for (LinkingSlot& slot : slots) {
    if (slot.error) return failure(std::move(*slot.error));
  }
  if (write_error) return failure(std::move(*write_error));
  return {};
}

// As a pragma gives it (negative: in KiB).
constexpr int64_t kRenameCacheKiB = -256 * 1024;
constexpr int64_t kSynchronousFull = 2;

// The index as the rename leaves it, and the list of moves that bring the
// files there, in one transaction: the rows of every page staged, and the
// references of every page it changed resolved once.
WikiResult<void> commit_rename(const WikiIndex& index, Connection& conn, const RenameNames& n,
                               const LinkRewrite& links, const std::vector<std::string>& linking,
                               RenamePlan& plan) {
  // Each page's rows touch their own leaves of every index; with the usual
  // cache a rename of many linking pages spills them to the log and reads
  // them back again and again. The cache grows only to what is touched.
  ScopedPragma whole_rename_cached(conn, "cache_size", kRenameCacheKiB);
  // Every block a rename deletes goes with the rows that hang off it
  // (delete_blocks), so the schema's cascades would find nothing: with the
  // checks on, each deleted block still ran one program per child table.
  // The switch holds only outside a transaction; left on, the rename is
  // only slower.
  ScopedPragma cascades_written_out(conn, "foreign_keys", 0);
  // The files move once this commit, with the list of their moves, is on
  // disk: a power cut after the first move must leave the list to finish
  // them. At the connections' NORMAL a commit reaches the disk only with
  // the next copy of the log, after the moves.
  ScopedPragma listed_moves_synced(conn, "synchronous", kSynchronousFull);
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn));
  // Each linking page's rows take several statements, and each statement
  // after a write of the full-text index would flush it anew.
  WIKI_TRY(defer_fts_writes(conn));
  std::vector<PageRefChange> changes;
  {
    // The moved page first, before the list of pages grows.
    PageRows& moved = plan.moved_rows ? *plan.moved_rows : plan.pages.front().rows;
    WIKI_TRY(move_page_rows(conn, n.old_id, moved, changes));
  }
  WIKI_TRY(stage_and_write_linking_pages(conn, index.root(), n, links, linking, plan, changes));
  index.record_written_path(n.new_file);
  for (const StagedPage& page : plan.pages) index.record_written_path(page.file.target());
  crash_point(1);
  WIKI_TRY(record_moves(conn, plan.moves));
  WIKI_TRY(resolve_changed_pages(conn, changes));
  WIKI_TRY(write_deferred_fts(conn));
  return tx.commit();
}

// Everything of a rename that needs the index's connection: the moves
// listed and the rows written in one transaction, the files moved, the list
// cleared.
WikiResult<RenamePageResult> rename_on_connection(const WikiIndex& index,
                                                  const MovesLock& moves_lock,
                                                  const RenameNames& n) {
  const fs::path& root = index.root();
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_TRY(finish_pending_moves(moves_lock, conn.get(), root));
  WIKI_ASSIGN_OR_RETURN(std::vector<std::string> linking,
                        pages_linking_to(conn.get(), page_link_forms(n.old_id)));
  std::vector<std::string> locked = linking;
  locked.push_back(std::string(n.from));
  locked.push_back(std::string(n.to));
  WIKI_ASSIGN_OR_RETURN(std::vector<PageFileLock> locks, lock_pages(root, locked));

  const LinkRewrite links{page_link_forms(n.old_id), page_link_target(n.new_id),
                          now_unix_seconds()};
  WIKI_ASSIGN_OR_RETURN(RenamePlan plan, plan_moved_page(index, n, links));
  // The log of the commit below, and of the one that clears the list of
  // moves, is copied into the database once the files have moved, off the
  // caller's thread: a copy under way holds up the moves (the file
  // system's journal waits for its flush), and the rename is durable
  // without it.
  ScopedPragma no_copy_at_commit(conn.get(), "wal_autocheckpoint", 0);
  WIKI_TRY(commit_rename(index, conn.get(), n, links, linking, plan));
  crash_point(2);
  // The list goes once the moves are durable.
  std::atomic<int> step = 2;  // moves side by side count their steps together
  WIKI_TRY(make_moves(root, plan.moves, [&] { crash_point(++step); }));
  WIKI_TRY(clear_moves(conn.get()));
  for (StagedPage& page : plan.pages) page.file.moved_away();
  return RenamePageResult{std::string(n.from), std::string(n.to), plan.moved_assets,
                          plan.rewritten};
}

}  // namespace

WikiResult<void> rewrite_assets_prefix(const WikiIndex& index, const fs::path& page_file,
                                       std::string_view from, std::string_view to) {
  WIKI_ASSIGN_OR_RETURN(std::string text, read_file_bytes(page_file));
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> renamed,
                        assets_prefix_rewritten(text, from, to));
  if (!renamed) return {};
  index.record_written_path(page_file);
  return write_file_atomic(page_file, *renamed);
}

WikiResult<RenamePageResult> rename_page(const WikiIndex& index, std::string_view from,
                                         std::string_view to) {
  WIKI_TRY(validate_page_path(from));
  WIKI_TRY(validate_page_path(to));
  // The links to the page will be written with the new id: refuse an id
  // that cannot stand inside a link before anything moves.
  WIKI_TRY(check_ref_target(page_link_target(to)));
  const fs::path& root = index.root();
  RenameNames n{from, to, {}, {}, {}, {}};
  WIKI_ASSIGN_OR_RETURN(n.old_file, page_file_inside_root(root, from));
  WIKI_ASSIGN_OR_RETURN(n.new_file, page_file_inside_root(root, to));
  WIKI_ASSIGN_OR_RETURN(n.old_id, page_id_from_path(root, n.old_file));
  WIKI_ASSIGN_OR_RETURN(n.new_id, page_id_from_path(root, n.new_file));

  // One rename at a time, and none while a rescan walks the files.
  WIKI_ASSIGN_OR_RETURN(MovesLock moves_lock, lock_moves(root));
  WIKI_ASSIGN_OR_RETURN(RenamePageResult renamed, rename_on_connection(index, moves_lock, n));
  // Asked for once the connection is back in the pool, the copy of the log
  // runs on that connection, and the next caller takes it with its cache
  // still valid. Asked for while the rename held it, the copy took another
  // connection, the next rename that one, and SQLite dropped its cache for
  // the writes made through the other: a few thousand pages read again.
  index.free_replaced_files_later();
  index.copy_log_later();
  return renamed;
}

WikiResult<DeletePageResult> delete_page(const WikiIndex& index, std::string_view page) {
  WIKI_TRY(validate_page_path(page));
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page));
  WIKI_ASSIGN_OR_RETURN(const fs::path file, page_file_inside_root(index.root(), page));
  WIKI_ASSIGN_OR_RETURN(const std::string page_id, page_id_from_path(index.root(), file));
  DeletePageResult result{std::string(page), false, 0};
  WIKI_ASSIGN_OR_RETURN(result.inbound_refs, count_inbound_refs(index, page_id));

  // unlink refuses a folder that happens to carry the page's name.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    return failure(WikiError::io(os_error_text(errno)));
  }
  const fs::path assets = page_assets_dir(index.root(), page);
  if (something_at(assets)) {
    // A link in place of the folder goes alone; what it points at stays.
    std::error_code ec;
    fs::remove_all(assets, ec);
    if (ec) return failure(WikiError::io(os_error_text(ec.value())));
    result.deleted_assets = true;
  }
  WIKI_TRY(delete_page_rows(index, file));
  return result;
}

}  // namespace wiki
