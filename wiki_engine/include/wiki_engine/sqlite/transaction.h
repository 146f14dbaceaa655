// Transaction: a write transaction ("BEGIN IMMEDIATE") opened by begin();
// rolled back on destruction unless commit() succeeded, so every early error
// return of an operation undoes its writes. Every transaction of the index
// writes, so each holds the write lock from its start.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Runs `sql` (a BEGIN or a COMMIT) again for as long as another connection
// keeps the database busy beyond the busy timeout, up to a few minutes:
// a writer waits its turn and does not fail with "database is locked".
WikiResult<void> exec_waiting_for_lock(Connection& conn, std::string_view sql);

class Transaction {
 public:
  static WikiResult<Transaction> begin(Connection& conn);

  Transaction(Transaction&& other) noexcept : conn_(other.conn_) { other.conn_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() { rollback(); }

  // On failure the transaction is rolled back if it is still open.
  WikiResult<void> commit();
  void rollback();

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}

  Connection* conn_;
};

}  // namespace wiki
