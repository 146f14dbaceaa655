#include "wiki_engine/sqlite/transaction.h"

namespace wiki {

WikiResult<Transaction> Transaction::begin(Connection& conn) {
  // IMMEDIATE takes the write lock up front. A deferred transaction that
  // reads before it writes fails at its first write, without waiting, when
  // another connection committed in between; this one waits its turn.
  WIKI_TRY(conn.exec("BEGIN IMMEDIATE"));
  return Transaction(&conn);
}

WikiResult<void> Transaction::commit() {
  if (!conn_) return failure(WikiError::sql("no transaction is active"));
  auto result = conn_->exec("COMMIT");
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
