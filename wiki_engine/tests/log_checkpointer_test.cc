// The index's own copy of the write-ahead log into the database: every
// commit before a request is in the database file once the copier is idle,
// however requests and copies interleave, and a copier stopped with a
// request pending loses nothing.
#include "store/log_checkpointer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"
#include "wiki_engine/sqlite/pool.h"
#include "wiki_engine/store/engine.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBlobBytes = 256 * 1024;

class LogCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pool = ConnectionPool::create([this] { return open_index_connection(db_); });
    ASSERT_TRUE(pool.ok()) << pool.error().display();
    pool_ = std::move(*pool);
    auto conn = pool_->take();
    ASSERT_TRUE(conn.ok());
    // Only the copier moves the log into the database here.
    ASSERT_TRUE(conn->get().exec("PRAGMA wal_autocheckpoint = 0").ok());
    ASSERT_TRUE(conn->get().exec("CREATE TABLE t (b BLOB)").ok());
  }

  // One commit of kBlobBytes, on a connection that never copies the log.
  void commit_blob() {
    auto conn = pool_->take();
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(conn->get().exec("PRAGMA wal_autocheckpoint = 0").ok());
    ASSERT_TRUE(conn->get()
                    .exec("INSERT INTO t VALUES (zeroblob(" + std::to_string(kBlobBytes) + "))")
                    .ok());
  }

  uintmax_t database_bytes() const { return fs::file_size(db_); }

  testing::ScratchDir dir_;
  const fs::path db_ = dir_.path() / "wiki.db";
  std::shared_ptr<ConnectionPool> pool_;
};

TEST_F(LogCopy, PutsEveryCommitBeforeARequestInTheDatabase) {
  LogCheckpointer copier(pool_);
  commit_blob();
  ASSERT_LT(database_bytes(), kBlobBytes);  // still only in the log
  copier.request();
  copier.wait_idle();
  EXPECT_GE(database_bytes(), kBlobBytes);
}

TEST_F(LogCopy, ServesRequestsThatComeWhileACopyRuns) {
  LogCheckpointer copier(pool_);
  constexpr int kCommits = 24;
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < kCommits / 3; ++i) {
        commit_blob();
        copier.request();
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  copier.wait_idle();
  EXPECT_GE(database_bytes(), kCommits * kBlobBytes);
}

TEST_F(LogCopy, StopsWithARequestPendingAndLosesNothing) {
  constexpr int kCopiers = 20;
  for (int i = 0; i < kCopiers; ++i) {
    LogCheckpointer copier(pool_);
    commit_blob();
    copier.request();
  }
  auto conn = pool_->take();
  ASSERT_TRUE(conn.ok());
  auto count = conn->get().prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(count.ok());
  auto row = count->step();
  ASSERT_TRUE(row.ok() && *row);
  EXPECT_EQ(count->row().int64(0).value(), kCopiers);
}

}  // namespace
}  // namespace wiki
