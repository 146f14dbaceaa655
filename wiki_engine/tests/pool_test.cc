/*
 * Drives the SQLite connection pool through its life: opening with retries, lending and waiting,
 * sweeping, freeing cache memory and retiring. Most tests pass a counting factory, so the number
 * of attempts shows how often the pool opened a connection. A lent connection goes back when its
 * PooledConnection is destroyed, which is why scopes and reset() calls matter here. Each in-memory
 * connection has a database of its own, so a table made on one is unknown to the others.
 */
#include "wiki_engine/sqlite/pool.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <thread>

#include "support/scratch_dir.h"

using namespace std::chrono_literals;

namespace wiki {
namespace {

PoolSettings fast_settings() {
  PoolSettings s;
  s.max_connections = 3;
  // Limits both take() on an empty pool and create() while opening keeps failing.
  s.wait = 300ms;
  s.retry_initial_delay = 10ms;
  s.retry_max_delay = 40ms;
  return s;
}

// Opens in-memory connections and counts the attempts.
struct CountingFactory {
  // Shared with the lambda from make(), so the count outlives a temporary factory and stays
  // readable after the pool is built. Atomic because the pool's workers open connections in
  // parallel.
  std::shared_ptr<std::atomic<int>> attempts = std::make_shared<std::atomic<int>>(0);
  int failures_before_success = 0;

  ConnectionFactory make() const {
    return [attempts = attempts, fail = failures_before_success]() -> WikiResult<Connection> {
      // fetch_add returns the count before this call: with fail at 4, calls 0 to 3 fail and the
      // fifth opens. The failures are a total over all workers, not per connection.
      if (attempts->fetch_add(1) < fail) return failure(WikiError::sql("database is locked"));
      return Connection::open(":memory:");
    };
  }
};

TEST(ConnectionPool, OpensAllAtCreationAndLendsEachOnce) {
  CountingFactory factory;
  auto pool = ConnectionPool::create(factory.make(), fast_settings());
  ASSERT_TRUE(pool.ok()) << pool.error().display();
  EXPECT_EQ((*pool)->open_count(), 3u);
  EXPECT_EQ((*pool)->idle_count(), 3u);

  {
    auto a = (*pool)->take();
    auto b = (*pool)->take();
    auto c = (*pool)->take();
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    EXPECT_NE(a->get().handle(), b->get().handle());
    EXPECT_EQ((*pool)->idle_count(), 0u);

    const auto started = std::chrono::steady_clock::now();
    auto none = (*pool)->take();
    ASSERT_FALSE(none.ok());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_EQ(none.error().display(), "pool error: timed out waiting for connection");
  }
  EXPECT_EQ((*pool)->idle_count(), 3u);
  // Still 3: the take that timed out did not open an extra connection.
  EXPECT_EQ(factory.attempts->load(), 3);
}

TEST(ConnectionPool, WaitingTakerGetsAReturnedConnection) {
  PoolSettings settings = fast_settings();
  settings.max_connections = 1;
  settings.wait = 5s;
  auto pool = ConnectionPool::create(CountingFactory{}.make(), settings);
  ASSERT_TRUE(pool.ok());
  // Held by pointer so that the other thread can give it back at a chosen moment. The wait of 5 s
  // leaves ample room for its 50 ms sleep.
  auto held = std::make_unique<PooledConnection>(std::move((*pool)->take()).value());
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    held.reset();
  });
  auto taken = (*pool)->take();
  releaser.join();
  EXPECT_TRUE(taken.ok());
}

// An operation that calls another engine function hands it its own
// connection; with one connection in the pool a second take could never
// succeed while the first is held.
WikiResult<int64_t> inner_count(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare("SELECT COUNT(*) FROM t"));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
  if (!has_row) return failure(WikiError::other("no row"));
  return stmt.row().int64(0);
}

WikiResult<int64_t> outer_operation(const ConnectionPool& pool, bool fail_early) {
  // Every return below destroys conn and so gives the connection back, including the early ones
  // inside the macros.
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, pool.take());
  WIKI_TRY(conn->exec("CREATE TABLE IF NOT EXISTS t (x); INSERT INTO t VALUES (1);"));
  if (fail_early) return failure(WikiError::other("early exit"));
  return inner_count(*conn);
}

TEST(ConnectionPool, NestedCallsReuseTheCallersConnectionAndFailuresReturnIt) {
  PoolSettings settings = fast_settings();
  settings.max_connections = 1;
  auto pool = ConnectionPool::create(CountingFactory{}.make(), settings);
  ASSERT_TRUE(pool.ok());
  EXPECT_FALSE(outer_operation(**pool, true).ok());
  EXPECT_EQ((*pool)->idle_count(), 1u);
  auto counted = outer_operation(**pool, false);
  ASSERT_TRUE(counted.ok()) << counted.error().display();
  // The failed call had already inserted its row, and the pool kept that connection and its
  // in-memory database, so the second call counts 2.
  EXPECT_EQ(*counted, 2);
  EXPECT_EQ((*pool)->idle_count(), 1u);

  auto held = (*pool)->take();
  ASSERT_TRUE(held.ok());
  EXPECT_FALSE((*pool)->take().ok());
}

TEST(ConnectionPool, FailedAttemptsAreRetriedWithGrowingDelay) {
  CountingFactory flaky;
  flaky.failures_before_success = 4;
  auto pool = ConnectionPool::create(flaky.make(), fast_settings());
  ASSERT_TRUE(pool.ok()) << pool.error().display();
  EXPECT_EQ((*pool)->open_count(), 3u);

  CountingFactory broken;
  broken.failures_before_success = 1 << 30;
  PoolSettings settings = fast_settings();
  settings.retry_initial_delay = 50ms;
  settings.retry_max_delay = 100ms;
  auto failed = ConnectionPool::create(broken.make(), settings);
  ASSERT_FALSE(failed.ok());
  // The timeout text carries the factory's last error, so the cause isn't lost.
  EXPECT_EQ(failed.error().display(),
            "pool error: timed out waiting for connection: database is locked");
  // Rounds near 0, 50, 150 and 250 ms, at most one attempt per worker each;
  // without the delay the workers would spin thousands of times.
  EXPECT_GE(broken.attempts->load(), 2);
  // Three workers in four rounds make 12 attempts; 15 leaves room for one round more.
  EXPECT_LE(broken.attempts->load(), 15);
}

TEST(ConnectionPool, SweepReplacesIdleAndOldConnectionsButNotLentOnes) {
  PoolSettings settings = fast_settings();
  settings.sweep_interval = 20ms;
  settings.idle_timeout = 60ms;
  settings.max_lifetime = 10s;
  CountingFactory factory;
  auto pool = ConnectionPool::create(factory.make(), settings);
  ASSERT_TRUE(pool.ok());

  auto held = (*pool)->take();
  ASSERT_TRUE(held.ok());
  // A temp table lives only as long as its connection, so the later INSERT proves that this one
  // was never replaced.
  ASSERT_TRUE(held->get().exec("CREATE TEMP TABLE marker (x)").ok());
  // Long enough for several sweeps past the idle limit: 3 first opens plus 2 replacements give the
  // 5 attempts expected.
  std::this_thread::sleep_for(300ms);
  // The two idle ones were closed and reopened at least once.
  EXPECT_GE(factory.attempts->load(), 5);
  EXPECT_EQ((*pool)->open_count(), 3u);
  // The lent connection is the same one, still open.
  EXPECT_TRUE(held->get().exec("INSERT INTO marker VALUES (1)").ok());

  // The limits swap roles, so only age can trigger a replacement; with none lent, all 3 are due
  // and the count reaches 6.
  PoolSettings aging = settings;
  aging.idle_timeout = 10s;
  aging.max_lifetime = 60ms;
  CountingFactory aged;
  auto old_pool = ConnectionPool::create(aged.make(), aging);
  ASSERT_TRUE(old_pool.ok());
  std::this_thread::sleep_for(300ms);
  EXPECT_GE(aged.attempts->load(), 6);
  auto again = (*old_pool)->take();
  EXPECT_TRUE(again.ok());
}

int64_t cache_used(const Connection& conn) {
  int current = 0;
  int highest = 0;
  sqlite3_db_status(conn.handle(), SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
  return current;
}

TEST(ConnectionPool, ReleasingIdleMemoryEmptiesTheirCachesAndKeepsThemWorking) {
  testing::ScratchDir dir;
  // A database on disk is needed: an in-memory one keeps its only copy of the pages in the cache
  // and couldn't drop them.
  const std::string db = (dir.path() / "pool.db").string();
  PoolSettings settings = fast_settings();
  settings.max_connections = 1;
  auto pool = ConnectionPool::create([db] { return Connection::open(db); }, settings);
  ASSERT_TRUE(pool.ok()) << pool.error().display();
  int64_t filled = 0;
  {
    auto conn = (*pool)->take();
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(conn->get()
                    .exec("CREATE TABLE t (v TEXT);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 2000) INSERT INTO t SELECT printf('%0500d', i) FROM n;")
                    .ok());
    filled = cache_used(conn->get());
  }
  (*pool)->release_idle_memory();
  auto conn = (*pool)->take();
  ASSERT_TRUE(conn.ok());
  // With one connection in the pool this is the one measured before. Had the cache never filled,
  // the bound would be 0 and the check would fail.
  EXPECT_LT(cache_used(conn->get()), filled / 10);
  EXPECT_TRUE(conn->get().exec("SELECT count(*) FROM t").ok());
}

// Retiring waits for the connection a command still holds, lends the
// caller one last connection and closes every one, each after the hook;
// nothing is lent after.
TEST(ConnectionPool, RetiringClosesEveryConnectionOnceTheLentOnesAreBack) {
  PoolSettings settings = fast_settings();
  settings.wait = 30s;
  auto pool = ConnectionPool::create(CountingFactory{}.make(), settings);
  ASSERT_TRUE(pool.ok());
  auto held = std::make_unique<PooledConnection>(std::move((*pool)->take()).value());
  // Declared before last, whose release runs the hook again and still counts here. Atomic since
  // the hook runs on both threads.
  std::atomic<int> closed{0};
  int closed_when_retired = -1;
  std::optional<WikiResult<PooledConnection>> last;
  std::thread retiring([&] {
    last.emplace((*pool)->retire([&](Connection& conn) {
      EXPECT_NE(conn.handle(), nullptr);
      ++closed;
    }));
    // The held one was back before: all but the last one are closed.
    closed_when_retired = closed.load();
  });
  // This may happen before or during retire(); the counts below hold in either order.
  held.reset();
  retiring.join();
  ASSERT_TRUE(last && last->ok());
  EXPECT_EQ(closed_when_retired, 2);
  EXPECT_EQ((*pool)->open_count(), 1u);
  auto refused = (*pool)->take();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(), "pool error: the index is being rebuilt; try again");
  // Giving back the last connection closes it instead of making it idle, which brings the third
  // hook call.
  last.reset();
  EXPECT_EQ(closed.load(), 3);
  EXPECT_EQ((*pool)->open_count(), 0u);
}

}  // namespace
}  // namespace wiki
