#include "store/log_checkpointer.h"

#include "wiki_engine/sqlite/pool.h"

namespace wiki {

// A copy that fails, or stops short at a reader still in the log, leaves
// the rest to the next request or to SQLite's own copy at a later commit.
LogCheckpointer::LogCheckpointer(std::shared_ptr<ConnectionPool> pool)
    : copier_([pool = std::move(pool)] {
        WikiResult<PooledConnection> conn = pool->take();
        if (conn.ok()) (void)conn->get().exec("PRAGMA wal_checkpoint(PASSIVE)");
      }) {}

}  // namespace wiki
