// ConnectionPool: a fixed set of SQLite connections shared by all threads.
// All connections are opened at creation; worker threads reopen the ones the
// sweep closes (idle or old) and retry failed attempts with a growing delay.
// A connection is lent out as a PooledConnection and comes back when that is
// destroyed, also on an error path.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

struct PoolSettings {
  size_t max_connections = 8;
  // How long creation waits for all connections and take() for a free one.
  std::chrono::milliseconds wait = std::chrono::seconds(30);
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(600);
  std::chrono::milliseconds max_lifetime = std::chrono::seconds(1800);
  std::chrono::milliseconds sweep_interval = std::chrono::seconds(30);
  size_t worker_threads = 3;
  std::chrono::milliseconds retry_initial_delay = std::chrono::milliseconds(400);
  std::chrono::milliseconds retry_max_delay = std::chrono::seconds(15);
};

// Opens and sets up one connection for the pool.
using ConnectionFactory = std::function<WikiResult<Connection>()>;

class PooledConnection;

class ConnectionPool {
 public:
  // Waits until all connections are open; fails with WikiError::pool
  // "timed out waiting for connection" (": " and the last attempt's error
  // when there is one) after settings.wait.
  static WikiResult<std::shared_ptr<ConnectionPool>> create(ConnectionFactory factory,
                                                            PoolSettings settings = {});
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // A checked connection, waiting up to settings.wait for one to be free.
  WikiResult<PooledConnection> take() const;

  // For a pool whose database file was replaced under it: lends no more
  // (take() fails with "the index is being rebuilt; try again"), waits up
  // to settings.wait for the connections lent out to come back, closes all
  // but one, each after `before_close`, and lends the caller that one,
  // closed the same way when it comes back. Fails when no connection came
  // back.
  WikiResult<PooledConnection> retire(std::function<void(Connection&)> before_close) const;

  // Connections currently open, lent out or idle.
  size_t open_count() const;
  size_t idle_count() const;

  // Drops the page caches of the idle connections, so that a large
  // operation on another connection reuses their memory instead of adding
  // to it. They fill again as they read.
  void release_idle_memory() const;

  struct State;

 private:
  explicit ConnectionPool(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

class PooledConnection {
 public:
  PooledConnection(PooledConnection&& other) noexcept;
  PooledConnection& operator=(PooledConnection&&) = delete;
  PooledConnection(const PooledConnection&) = delete;
  PooledConnection& operator=(const PooledConnection&) = delete;
  ~PooledConnection();

  Connection& get() { return conn_; }
  Connection& operator*() { return conn_; }
  Connection* operator->() { return &conn_; }

 private:
  friend class ConnectionPool;
  using Clock = std::chrono::steady_clock;
  PooledConnection(std::shared_ptr<ConnectionPool::State> pool, Connection conn,
                   Clock::time_point opened_at);

  std::shared_ptr<ConnectionPool::State> pool_;
  Connection conn_;
  Clock::time_point opened_at_;
};

}  // namespace wiki
