// StatementCache: the prepared statements of one connection, kept for one
// operation so that a statement run once per page or per row is prepared
// only once. Must not outlive its connection.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/sqlite/statement.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

class StatementCache {
 public:
  explicit StatementCache(Connection& conn) : conn_(&conn) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  Connection& connection() const { return *conn_; }

  // The statement for `sql`, reset and ready to be bound and run. The
  // pointer stays valid as long as the cache.
  WikiResult<Statement*> get(std::string_view sql);

 private:
  Connection* conn_;
  std::map<std::string, Statement, std::less<>> statements_;
};

}  // namespace wiki
