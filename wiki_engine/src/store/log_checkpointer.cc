#include "store/log_checkpointer.h"

#include <system_error>

#include "wiki_engine/sqlite/pool.h"

namespace wiki {

LogCheckpointer::~LogCheckpointer() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LogCheckpointer::request() {
  std::unique_lock lock(mu_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      lock.unlock();
      copy_log();
      return;
    }
  }
  requested_ = true;
  lock.unlock();
  changed_.notify_all();
}

void LogCheckpointer::wait_idle() {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [this] { return !requested_ && !copying_; });
}

void LogCheckpointer::copy_log() {
  // A copy that fails, or stops short at a reader still in the log, leaves
  // the rest to the next request or to SQLite's own copy at a later commit.
  WikiResult<PooledConnection> conn = pool_->take();
  if (conn.ok()) (void)conn->get().exec("PRAGMA wal_checkpoint(PASSIVE)");
}

void LogCheckpointer::run() {
  std::unique_lock lock(mu_);
  for (;;) {
    changed_.wait(lock, [this] { return requested_ || stopping_; });
    if (stopping_) break;
    requested_ = false;
    copying_ = true;
    lock.unlock();
    copy_log();
    lock.lock();
    copying_ = false;
    changed_.notify_all();
  }
  requested_ = false;
  changed_.notify_all();
}

}  // namespace wiki
