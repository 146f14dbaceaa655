// The list of file moves a committed rename owes: carried out in its order
// (the staged files over different pages side by side), skipped where done
// or no longer possible, and kept when a move fails, so that the next
// finisher completes it.
#include "indexer/pending_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "support/index_fixture.h"
#include "support/scratch_dir.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/util/file_io.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read reads as no text.
std::string read_all(const fs::path& file) {
  WikiResult<std::string> bytes = read_file_bytes(file);
  return bytes.ok() ? *bytes : std::string();
}

// The texts of the files kept aside under `root` for the index to free, sorted.
std::vector<std::string> kept_aside_at(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(replaced_files_dir(root), ec)) {
    out.push_back(read_all(entry.path()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

class PendingMoves : public testing::IndexFixture {
 protected:
  std::string text(const std::string& rel) const { return read_all(path(rel)); }

  void record(const std::vector<FileMove>& moves) {
    auto conn = index().connection();
    ASSERT_TRUE(conn.ok());
    auto tx = Transaction::begin(conn->get());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(record_moves(conn->get(), moves).ok());
    ASSERT_TRUE(tx->commit().ok());
  }

  WikiResult<void> carry_out(const std::vector<FileMove>& moves, std::atomic<int>& steps) {
    auto conn = index().connection();
    if (!conn.ok()) return failure(conn.error());
    return carry_out_moves(conn->get(), root(), moves, [&] { ++steps; });
  }

  std::string pending() const { return value("SELECT COUNT(*) FROM pending_moves"); }

  std::vector<std::string> kept_aside() const { return kept_aside_at(root()); }
};

TEST_F(PendingMoves, EveryMoveInItsOrderThenTheListIsEmpty) {
  write("pages/p.md", "moved page");
  write("pages/.q-new", "moved page, new text");  // only once the page is there
  write("pages/taken.md", "kept");
  write("pages/.lost", "never placed");
  write("pages/x.md", "x");
  write("pages/.x1", "first");
  write("pages/.x2", "second");  // the same page twice: the later text wins
  std::vector<FileMove> moves = {
      {"pages/p.md", "pages/q.md", false},      {"pages/.q-new", "pages/q.md", true},
      {"pages/.lost", "pages/taken.md", false},  // a name taken keeps what took it
      {"pages/.gone", "pages/gone.md", true},    // a source gone: already done
      {"pages/.x1", "pages/x.md", true},
  };
  for (int i = 0; i < 20; ++i) {
    const std::string page = "pages/l" + std::to_string(i) + ".md";
    write(page, "old");
    write("pages/.l" + std::to_string(i), "new " + std::to_string(i));
    moves.push_back({"pages/.l" + std::to_string(i), page, true});
  }
  moves.push_back({"pages/.x2", "pages/x.md", true});
  record(moves);

  std::atomic<int> steps = 0;
  WikiResult<void> done = carry_out(moves, steps);
  ASSERT_TRUE(done.ok()) << done.error().display();
  EXPECT_EQ(steps, static_cast<int>(moves.size()));
  EXPECT_FALSE(fs::exists(path("pages/p.md")));
  EXPECT_EQ(text("pages/q.md"), "moved page, new text");
  EXPECT_EQ(text("pages/taken.md"), "kept");
  EXPECT_EQ(text("pages/.lost"), "never placed");
  EXPECT_FALSE(fs::exists(path("pages/gone.md")));
  EXPECT_EQ(text("pages/x.md"), "second");
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(text("pages/l" + std::to_string(i) + ".md"), "new " + std::to_string(i));
    EXPECT_FALSE(fs::exists(path("pages/.l" + std::to_string(i))));
  }
  EXPECT_EQ(pending(), "0");
}

TEST_F(PendingMoves, AFailedMoveKeepsTheListForTheNextFinisher) {
  std::vector<FileMove> moves;
  for (int i = 0; i < 6; ++i) {
    write("pages/l" + std::to_string(i) + ".md", "old");
    write("pages/.l" + std::to_string(i), "new");
    moves.push_back({"pages/.l" + std::to_string(i), "pages/l" + std::to_string(i) + ".md", true});
  }
  // A folder where a page should be: nothing can be put over it.
  fs::remove(path("pages/l3.md"));
  write("pages/l3.md/inside", "in the way");
  record(moves);

  std::atomic<int> steps = 0;
  WikiResult<void> failed = carry_out(moves, steps);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, WikiErrorKind::Io);
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(pending(), "6");
  EXPECT_EQ(text("pages/.l3"), "new");

  fs::remove_all(path("pages/l3.md"));
  auto lock = lock_moves(root());
  ASSERT_TRUE(lock.ok());
  auto conn = index().connection();
  ASSERT_TRUE(conn.ok());
  WikiResult<void> finished = finish_pending_moves(*lock, conn->get(), root());
  ASSERT_TRUE(finished.ok()) << finished.error().display();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(text("pages/l" + std::to_string(i) + ".md"), "new");
  EXPECT_EQ(pending(), "0");
}

TEST_F(PendingMoves, APageAStagedFileReplacesIsKeptAsideUntilTheIndexFreesIt) {
  write("pages/a.md", "old a");
  write("pages/.a", "new a");
  write("pages/b.md", "old b");
  write("pages/.b", "new b");
  write("pages/.c", "new page");  // replaces nothing
  const std::vector<FileMove> moves = {{"pages/.a", "pages/a.md", true},
                                       {"pages/.b", "pages/b.md", true},
                                       {"pages/.c", "pages/c.md", true}};
  record(moves);

  std::atomic<int> steps = 0;
  WikiResult<void> done = carry_out(moves, steps);
  ASSERT_TRUE(done.ok()) << done.error().display();
  EXPECT_EQ(text("pages/a.md"), "new a");
  EXPECT_EQ(text("pages/b.md"), "new b");
  EXPECT_EQ(text("pages/c.md"), "new page");
  EXPECT_EQ(kept_aside(), (std::vector<std::string>{"old a", "old b"}));

  index().free_replaced_files_later();
  index().wait_for_freed_files();
  EXPECT_TRUE(kept_aside().empty());
  EXPECT_EQ(text("pages/a.md"), "new a");
}

TEST_F(PendingMoves, AMoveThatCannotKeepItsPageAsideStillReplacesIt) {
  write(".index/replaced", "a file where the folder would be");
  write("pages/a.md", "old a");
  write("pages/.a", "new a");
  const std::vector<FileMove> moves = {{"pages/.a", "pages/a.md", true}};
  record(moves);

  std::atomic<int> steps = 0;
  WikiResult<void> done = carry_out(moves, steps);
  ASSERT_TRUE(done.ok()) << done.error().display();
  EXPECT_EQ(text("pages/a.md"), "new a");
  EXPECT_FALSE(fs::exists(path("pages/.a")));
  EXPECT_EQ(pending(), "0");
}

// A process stopped between its moves and the freeing leaves the files it
// kept aside; the next open frees them, and is done by the time it closes.
TEST(ReplacedFiles, TheNextOpenFreesWhatAStoppedProcessKeptAside) {
  testing::ScratchDir dir;
  fs::create_directories(replaced_files_dir(dir.path()));
  std::ofstream(replaced_files_dir(dir.path()) / "1234-0") << "an old page";
  ASSERT_EQ(kept_aside_at(dir.path()).size(), 1u);
  {
    auto index = open_wiki_index_at(dir.path());
    ASSERT_TRUE(index.ok()) << index.error().display();
  }
  EXPECT_TRUE(kept_aside_at(dir.path()).empty());
}

}  // namespace
}  // namespace wiki
