// A rename moves files only once the index transaction that lists the moves
// is on disk: a power cut after the first move must still find the list at
// the next start. The index's log is watched through a VFS that wraps the
// default one and notes, in order, each commit written to a log file and
// each sync of one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/index_fixture.h"
#include "wiki_engine/edit/page_rename.h"
#include "wiki_engine/handle/sync_index.h"

namespace wiki {
namespace {

enum class LogEvent { kCommit, kSync };

// The events of every log file opened through the VFS, in the order they
// happened on any thread.
struct LogWatch {
  std::mutex mu;
  std::vector<LogEvent> events;

  void note(LogEvent event) {
    std::lock_guard<std::mutex> lock(mu);
    events.push_back(event);
  }
  std::vector<LogEvent> take() {
    std::lock_guard<std::mutex> lock(mu);
    return std::exchange(events, {});
  }
};

LogWatch watch;
sqlite3_vfs* real_vfs = nullptr;

// A file of the wrapping VFS: its methods, then the real VFS's own file.
struct WatchedFile {
  sqlite3_file base;
  bool is_log;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

WatchedFile* watched(sqlite3_file* file) { return reinterpret_cast<WatchedFile*>(file); }

// A log frame starts with a 24-byte header whose second 32-bit word, the
// database size after the commit, is nonzero only in a transaction's last
// frame.
constexpr int kFrameHeaderBytes = 24;

int watched_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  WatchedFile* f = watched(file);
  if (f->is_log && amount == kFrameHeaderBytes) {
    const unsigned char* header = static_cast<const unsigned char*>(data);
    if (header[4] | header[5] | header[6] | header[7]) watch.note(LogEvent::kCommit);
  }
  return f->real()->pMethods->xWrite(f->real(), data, amount, offset);
}

int watched_sync(sqlite3_file* file, int flags) {
  WatchedFile* f = watched(file);
  if (f->is_log) watch.note(LogEvent::kSync);
  return f->real()->pMethods->xSync(f->real(), flags);
}

// Every other method goes to the real file as it is.
sqlite3_io_methods watched_methods = {
    3,
    [](sqlite3_file* file) {
      sqlite3_file* real = watched(file)->real();
      return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    },
    [](sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
      return watched(file)->real()->pMethods->xRead(watched(file)->real(), data, amount, offset);
    },
    watched_write,
    [](sqlite3_file* file, sqlite3_int64 size) {
      return watched(file)->real()->pMethods->xTruncate(watched(file)->real(), size);
    },
    watched_sync,
    [](sqlite3_file* file, sqlite3_int64* size) {
      return watched(file)->real()->pMethods->xFileSize(watched(file)->real(), size);
    },
    [](sqlite3_file* file, int lock) {
      return watched(file)->real()->pMethods->xLock(watched(file)->real(), lock);
    },
    [](sqlite3_file* file, int lock) {
      return watched(file)->real()->pMethods->xUnlock(watched(file)->real(), lock);
    },
    [](sqlite3_file* file, int* out) {
      return watched(file)->real()->pMethods->xCheckReservedLock(watched(file)->real(), out);
    },
    [](sqlite3_file* file, int op, void* arg) {
      return watched(file)->real()->pMethods->xFileControl(watched(file)->real(), op, arg);
    },
    [](sqlite3_file* file) {
      return watched(file)->real()->pMethods->xSectorSize(watched(file)->real());
    },
    [](sqlite3_file* file) {
      return watched(file)->real()->pMethods->xDeviceCharacteristics(watched(file)->real());
    },
    [](sqlite3_file* file, int region, int size, int extend, void volatile** out) {
      return watched(file)->real()->pMethods->xShmMap(watched(file)->real(), region, size, extend,
                                                      out);
    },
    [](sqlite3_file* file, int offset, int n, int flags) {
      return watched(file)->real()->pMethods->xShmLock(watched(file)->real(), offset, n, flags);
    },
    [](sqlite3_file* file) { watched(file)->real()->pMethods->xShmBarrier(watched(file)->real()); },
    [](sqlite3_file* file, int remove) {
      return watched(file)->real()->pMethods->xShmUnmap(watched(file)->real(), remove);
    },
    [](sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
      return watched(file)->real()->pMethods->xFetch(watched(file)->real(), offset, amount, out);
    },
    [](sqlite3_file* file, sqlite3_int64 offset, void* page) {
      return watched(file)->real()->pMethods->xUnfetch(watched(file)->real(), offset, page);
    },
};

int watched_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  WatchedFile* f = watched(file);
  f->is_log = (flags & SQLITE_OPEN_WAL) != 0;
  f->real()->pMethods = nullptr;
  const int rc = real_vfs->xOpen(real_vfs, name, f->real(), flags, out_flags);
  // Without a real file open, SQLite closes nothing.
  f->base.pMethods = f->real()->pMethods ? &watched_methods : nullptr;
  return rc;
}

// The default VFS with its files watched, the default while it lives.
class WatchedVfs {
 public:
  WatchedVfs() {
    real_vfs = sqlite3_vfs_find(nullptr);
    vfs_ = *real_vfs;
    vfs_.zName = "watched-log";
    vfs_.szOsFile = static_cast<int>(sizeof(WatchedFile)) + real_vfs->szOsFile;
    vfs_.pNext = nullptr;
    vfs_.xOpen = watched_open;
    vfs_.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
      return real_vfs->xDelete(real_vfs, name, sync);
    };
    vfs_.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
      return real_vfs->xAccess(real_vfs, name, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
      return real_vfs->xFullPathname(real_vfs, name, size, out);
    };
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~WatchedVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_vfs, 1);
  }

 private:
  sqlite3_vfs vfs_;
};

class RenameDurability : public ::testing::Test {
 protected:
  void page(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((wiki_.root() / rel).parent_path());
    std::ofstream(wiki_.root() / rel, std::ios::binary) << text;
  }

  WatchedVfs vfs_;  // first, so every connection of the wiki goes through it
  testing::TestWiki wiki_;
};

TEST_F(RenameDurability, TheListOfMovesIsOnDiskBeforeAnyFileMoves) {
  ASSERT_TRUE(wiki_.opened());
  page("pages/Alpha.md", "# Alpha\n\nThe page that moves.\n");
  for (const char* name : {"One", "Two", "Three"}) {
    page(std::string("pages/") + name + ".md", std::string("# ") + name + "\n\nSee [[Alpha]].\n");
  }
  ASSERT_TRUE(sync_index(wiki_.index()).ok());
  wiki_.index().wait_for_log_copy();
  watch.take();

  WikiResult<RenamePageResult> renamed =
      rename_page(wiki_.index(), "pages/Alpha.md", "pages/Beta.md");
  ASSERT_TRUE(renamed.ok()) << renamed.error().display();
  ASSERT_EQ(renamed->rewritten_refs, 3u);
  wiki_.index().wait_for_log_copy();

  // The rename commits twice: the index with the list of moves, then, once
  // the files have moved, the emptied list. The first is synced before the
  // second is written, and so before the moves between them.
  const std::vector<LogEvent> events = watch.take();
  std::vector<size_t> commits;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i] == LogEvent::kCommit) commits.push_back(i);
  }
  ASSERT_EQ(commits.size(), 2u);
  bool synced_between = false;
  for (size_t i = commits[0] + 1; i < commits[1]; ++i) {
    synced_between = synced_between || events[i] == LogEvent::kSync;
  }
  EXPECT_TRUE(synced_between);
}

}  // namespace
}  // namespace wiki
