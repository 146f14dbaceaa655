#include "wiki_engine/sqlite/transaction.h"

namespace wiki {

// With the busy timeout of each attempt, some minutes in all.
constexpr int kLockAttempts = 36;

WikiResult<void> exec_waiting_for_lock(Connection& conn, std::string_view sql) {
  for (int attempt = 1;; ++attempt) {
    auto ran = conn.exec(sql);
    if (ran.ok() || !conn.last_failure_was_busy() || attempt == kLockAttempts) return ran;
  }
}

WikiResult<Transaction> Transaction::begin(Connection& conn) {
  // IMMEDIATE takes the write lock up front. A deferred transaction that
  // reads before it writes fails at its first write, without waiting, when
  // another connection committed in between; this one waits its turn.
  WIKI_TRY(exec_waiting_for_lock(conn, "BEGIN IMMEDIATE"));
  return Transaction(&conn);
}

WikiResult<void> Transaction::commit() {
  if (!conn_) return failure(WikiError::sql("no transaction is active"));
  // A busy COMMIT leaves the transaction open, to be tried again.
  auto result = exec_waiting_for_lock(*conn_, "COMMIT");
  if (!result.ok()) {
    rollback();
    return result;
  }
  conn_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (!conn_) return;
  // A failed COMMIT may already have ended the transaction; ROLLBACK outside
  // one would only report an error nobody can act on.
  if (conn_->in_transaction()) (void)conn_->exec("ROLLBACK");
  conn_ = nullptr;
}

}  // namespace wiki
