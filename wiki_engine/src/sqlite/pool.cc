/*
 * Lends open database connections to callers while worker threads open new ones and close those
 * too old or too long idle. take() tests an idle connection and wraps it in a PooledConnection,
 * whose destructor hands it back through give_back(). The pool, its workers and the lent
 * connections share one State, guarded by its mutex; slow work such as opening, testing and
 * closing is done with the mutex released. retire() ends the lending for good and passes one last
 * connection to its caller.
 */
#include "wiki_engine/sqlite/pool.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wiki {

using Clock = std::chrono::steady_clock;

// Held by shared pointer, so a connection lent out may outlive the pool object and still find the
// mutex when it comes back.
struct ConnectionPool::State {
  struct Idle {
    Connection conn;
    Clock::time_point opened_at;
    Clock::time_point idle_since;
  };

  State(ConnectionFactory f, PoolSettings s)
      : factory(std::move(f)),
        settings(s),
        retry_delay(s.retry_initial_delay),
        next_sweep(Clock::now() + s.sweep_interval) {}

  void worker_loop();
  void sweep(std::unique_lock<std::mutex>& lock);
  void open_one(std::unique_lock<std::mutex>& lock);
  void give_back(Connection conn, Clock::time_point opened_at);
  WikiError timeout_error() const;

  const ConnectionFactory factory;
  const PoolSettings settings;

  mutable std::mutex mu;
  std::condition_variable available;  // a connection became idle
  std::condition_variable work;       // something for the workers to do
  std::vector<Idle> idle;
  size_t live = 0;     // open connections, idle or lent out
  size_t opening = 0;  // attempts in progress
  std::optional<std::string> last_error;
  // Starts at the clock's epoch, so the first attempt need not wait.
  Clock::time_point retry_at{};
  std::chrono::milliseconds retry_delay;
  Clock::time_point next_sweep;
  bool stopping = false;
  // Set once by retire(); before_close is not written after.
  bool retired = false;
  std::function<void(Connection&)> before_close;
  std::vector<std::thread> workers;
};

// Holds the mutex except while waiting and inside sweep() and open_one(), which release it for a
// time. So after each of them the loop starts over and looks at the state afresh.
void ConnectionPool::State::worker_loop() {
  std::unique_lock lock(mu);
  // A retired pool neither sweeps nor opens: its file is not the one at
  // the path its factory opens.
  while (!stopping && !retired) {
    const auto now = Clock::now();
    if (now >= next_sweep) {
      sweep(lock);
      continue;
    }
    // Attempts in progress count too, or several workers would together open too many: with a
    // maximum of 4, 3 live and 1 opening, no other worker starts.
    const bool short_of_connections = live + opening < settings.max_connections;
    if (short_of_connections && now >= retry_at) {
      open_one(lock);
      continue;
    }
    auto wake = next_sweep;
    // A full pool must not wake by retry_at: that time may be long past, and the wait would return
    // at once, over and over.
    if (short_of_connections) wake = std::min(wake, retry_at);
    work.wait_until(lock, wake);
  }
}

void ConnectionPool::State::sweep(std::unique_lock<std::mutex>& lock) {
  const auto now = Clock::now();
  // Moved on before the mutex is released, so that no other worker starts the same sweep.
  next_sweep = now + settings.sweep_interval;
  std::vector<Idle> expired;
  // Either limit alone expires a connection; those to keep are gathered at the front.
  auto keep = std::partition(idle.begin(), idle.end(), [&](const Idle& entry) {
    return now - entry.idle_since < settings.idle_timeout &&
           now - entry.opened_at < settings.max_lifetime;
  });
  std::move(keep, idle.end(), std::back_inserter(expired));
  idle.erase(keep, idle.end());
  // Lowered before the closing, so another worker may already open replacements while these close.
  live -= expired.size();
  lock.unlock();
  expired.clear();  // closes them outside the lock
  lock.lock();
  // The loop itself opens the replacements.
}

void ConnectionPool::State::open_one(std::unique_lock<std::mutex>& lock) {
  ++opening;
  lock.unlock();
  // Runs unlocked, so others can take and give back connections during a slow open.
  WikiResult<Connection> conn = factory();
  lock.lock();
  --opening;
  // The pool was retired while the factory ran. This connection was never counted in live, so it
  // needs only the closing hook.
  if (conn.ok() && retired) {
    lock.unlock();
    before_close(*conn);
    return;  // closes it
  }
  if (conn.ok()) {
    const auto now = Clock::now();
    idle.push_back(Idle{std::move(conn).value(), now, now});
    ++live;
    retry_delay = settings.retry_initial_delay;
    // Both create() and take() wait on this condition, for different things; waking just one could
    // wake the wrong one.
    available.notify_all();
    return;
  }
  const std::string& message = conn.error().message;
  spdlog::error("wiki index connection attempt failed: {}", message);
  last_error = message;
  retry_at = Clock::now() + retry_delay;
  // With an initial delay of 100 ms, failures in a row wait 100, 200, then 400 ms, up to the
  // maximum; a success starts again at 100.
  retry_delay = std::min(retry_delay * 2, settings.retry_max_delay);
}

// Takes the connection by value: on the early returns it closes with the parameter, after the lock
// is released. The original opened_at is kept, so lending does not extend max_lifetime.
void ConnectionPool::State::give_back(Connection conn, Clock::time_point opened_at) {
  std::unique_lock lock(mu);
  if (stopping) return;
  if (retired) {
    // retire() waits until idle reaches live. With 2 idle of 3 live, this return lowers live to 2
    // and ends the wait.
    --live;
    available.notify_all();
    lock.unlock();
    before_close(conn);
    return;  // closes it
  }
  idle.push_back(Idle{std::move(conn), opened_at, Clock::now()});
  available.notify_one();
}

// Reads last_error, so the caller must hold the mutex.
WikiError ConnectionPool::State::timeout_error() const {
  std::string message = "timed out waiting for connection";
  if (last_error) message += ": " + *last_error;
  return WikiError::pool(std::move(message));
}

namespace {

WikiError retired_error() { return WikiError::pool("the index is being rebuilt; try again"); }

}  // namespace

ConnectionPool::ConnectionPool(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Returns only once the pool is full, or fails after settings.wait with the latest connection
// error in the text.
WikiResult<std::shared_ptr<ConnectionPool>> ConnectionPool::create(ConnectionFactory factory,
                                                                   PoolSettings settings) {
  auto state = std::make_shared<State>(std::move(factory), settings);
  std::shared_ptr<ConnectionPool> pool(new ConnectionPool(state));
  for (size_t i = 0; i < settings.worker_threads; ++i) {
    state->workers.emplace_back([state] { state->worker_loop(); });
  }
  // Declared after pool, so on failure it is released before the pool's destructor runs, which
  // locks the same mutex.
  std::unique_lock lock(state->mu);
  const bool full = state->available.wait_for(
      lock, settings.wait, [&] { return state->live >= settings.max_connections; });
  if (!full) return failure(state->timeout_error());
  return pool;
}

ConnectionPool::~ConnectionPool() {
  {
    // Set under the mutex, so a worker about to wait cannot miss the wake-up. The joins below also
    // wait for any factory call still running.
    std::lock_guard lock(state_->mu);
    state_->stopping = true;
  }
  state_->work.notify_all();
  for (std::thread& worker : state_->workers) worker.join();
}

WikiResult<PooledConnection> ConnectionPool::take() const {
  State& s = *state_;
  // One deadline covers the whole call, however often the wait wakes for nothing.
  const auto deadline = Clock::now() + s.settings.wait;
  std::unique_lock lock(s.mu);
  for (;;) {
    if (s.retired) return failure(retired_error());
    while (!s.idle.empty()) {
      // The one returned last is lent first, so surplus connections stay unused and reach
      // idle_timeout.
      State::Idle entry = std::move(s.idle.back());
      s.idle.pop_back();
      // The entry is already out of idle, so this thread alone holds it during the test.
      lock.unlock();
      auto check = entry.conn.exec("");
      if (check.ok()) return PooledConnection(state_, std::move(entry.conn), entry.opened_at);
      spdlog::error("wiki index connection check failed: {}", check.error().message);
      // Closed while unlocked; only then is its place given up and a worker woken to open another.
      entry.conn = Connection();
      lock.lock();
      --s.live;
      s.last_error = check.error().message;
      s.work.notify_one();
    }
    // A connection that came back just at the deadline is still taken.
    if (s.available.wait_until(lock, deadline) == std::cv_status::timeout && s.idle.empty()) {
      return failure(s.timeout_error());
    }
  }
}

WikiResult<PooledConnection> ConnectionPool::retire(
    std::function<void(Connection&)> before_close) const {
  State& s = *state_;
  std::vector<State::Idle> closing;
  {
    std::unique_lock lock(s.mu);
    s.retired = true;
    s.before_close = std::move(before_close);
    s.work.notify_all();
    s.available.notify_all();  // a take() waiting gives up
    // Waits for the lent connections, but no longer than settings.wait; one that comes back later
    // is closed by give_back().
    s.available.wait_for(lock, s.settings.wait, [&] { return s.idle.size() >= s.live; });
    closing = std::move(s.idle);
    s.idle.clear();
    s.live -= closing.size();
    // With 3 idle of 3 live, live falls to 0 and rises to 1: two are closed here and the third is
    // lent. When that one comes back, give_back() runs the hook on it and counts it out.
    if (!closing.empty()) ++s.live;  // the one lent below
  }
  // None was idle in time. The pool stays retired all the same.
  if (closing.empty()) return failure(retired_error());
  State::Idle last = std::move(closing.back());
  closing.pop_back();
  for (State::Idle& entry : closing) s.before_close(entry.conn);
  closing.clear();  // closes them
  return PooledConnection(state_, std::move(last.conn), last.opened_at);
}

size_t ConnectionPool::open_count() const {
  std::lock_guard lock(state_->mu);
  return state_->live;
}

size_t ConnectionPool::idle_count() const {
  std::lock_guard lock(state_->mu);
  return state_->idle.size();
}

void ConnectionPool::release_idle_memory() const {
  // Idle connections are used by no one while the lock is held.
  std::lock_guard lock(state_->mu);
  for (State::Idle& entry : state_->idle) sqlite3_db_release_memory(entry.conn.handle());
}

PooledConnection::PooledConnection(std::shared_ptr<ConnectionPool::State> pool, Connection conn,
                                   Clock::time_point opened_at)
    : pool_(std::move(pool)), conn_(std::move(conn)), opened_at_(opened_at) {}

// The source is left with a null pool_, so its destructor gives nothing back.
PooledConnection::PooledConnection(PooledConnection&& other) noexcept
    : pool_(std::move(other.pool_)), conn_(std::move(other.conn_)), opened_at_(other.opened_at_) {}

PooledConnection::~PooledConnection() {
  if (pool_) pool_->give_back(std::move(conn_), opened_at_);
}

}  // namespace wiki
