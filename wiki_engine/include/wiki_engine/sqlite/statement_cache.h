// StatementCache: one operation's use of its connection's kept statements
// (Connection::cached), so that a statement run once per page or per row,
// or once per save on a pooled connection, is prepared only once. When the
// operation ends every statement it used is reset and its bindings
// cleared: none keeps a read open or points at the operation's texts.
// Must not outlive its connection.
#pragma once

#include <string_view>
#include <vector>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/sqlite/statement.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

class StatementCache {
 public:
  explicit StatementCache(Connection& conn) : conn_(&conn) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache();

  Connection& connection() const { return *conn_; }

  // The statement for `sql`, reset and ready to be bound and run. The
  // pointer stays valid as long as the cache.
  WikiResult<Statement*> get(std::string_view sql);

  // Runs the statement for `sql` with the values bound to ?1, ?2, ... in
  // order, ignoring any rows.
  template <typename... Values>
  WikiResult<void> run(std::string_view sql, const Values&... values) {
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, get(sql));
    WIKI_TRY(stmt->bind_all(values...));
    return stmt->run();
  }

 private:
  Connection* conn_;
  std::vector<Statement*> used_;
};

}  // namespace wiki
