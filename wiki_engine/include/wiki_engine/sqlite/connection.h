// Connection: one SQLite database connection, closed on destruction. Used by
// one thread at a time (opened without SQLite's per-connection mutex).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "wiki_engine/sqlite/statement.h"
#include "wiki_engine/wiki_error.h"

struct sqlite3;

namespace wiki {

class Connection {
 public:
  // Opens `path` read-write, creating it when missing, with URI file names
  // allowed and no per-connection mutex, and sets the busy timeout.
  static WikiResult<Connection> open(const std::string& path, int busy_timeout_ms = 5000);

  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs a batch of statements separated by semicolons.
  WikiResult<void> exec(std::string_view sql);
  WikiResult<Statement> prepare(std::string_view sql);
  // The statement for `sql`, prepared on first use and kept for the life of
  // the connection, so a pooled connection prepares each text once. Reset,
  // with its last bindings; StatementCache is the way to use it.
  WikiResult<Statement*> cached(std::string_view sql);

  // True when the last failure was SQLITE_BUSY: another connection held
  // the lock past the busy timeout.
  bool last_failure_was_busy() const;
  // True while a transaction is open on this connection.
  bool in_transaction() const;
  int64_t last_insert_rowid() const;
  // Rows changed by the most recent INSERT, UPDATE or DELETE.
  int64_t changes() const;
  // True while a row written in the open transaction names a row that is
  // not there: a foreign key whose check was put off to the commit.
  bool foreign_keys_pending() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  WikiError last_error() const;

  void close();

  sqlite3* db_ = nullptr;
  // Finalized before db_ is closed.
  std::map<std::string, Statement, std::less<>> cached_;
};

}  // namespace wiki
