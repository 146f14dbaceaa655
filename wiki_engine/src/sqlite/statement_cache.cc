#include "wiki_engine/sqlite/statement_cache.h"

namespace wiki {

WikiResult<Statement*> StatementCache::get(std::string_view sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    WIKI_ASSIGN_OR_RETURN(Statement stmt, conn_->prepare(sql));
    it = statements_.emplace(std::string(sql), std::move(stmt)).first;
  } else {
    it->second.reset();
  }
  return &it->second;
}

}  // namespace wiki
