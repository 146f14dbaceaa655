#include "wiki_engine/sqlite/statement_cache.h"

#include <algorithm>

namespace wiki {

StatementCache::~StatementCache() {
  for (Statement* stmt : used_) {
    stmt->reset();
    stmt->clear_bindings();
  }
}

WikiResult<Statement*> StatementCache::get(std::string_view sql) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, conn_->cached(sql));
  // An operation uses a handful of texts, so a linear search is enough.
  if (std::find(used_.begin(), used_.end(), stmt) == used_.end()) used_.push_back(stmt);
  return stmt;
}

}  // namespace wiki
