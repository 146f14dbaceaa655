#include "store/fts5_module.h"

namespace wiki {

// The module hands them out through its SQL function fts5(?1).
WikiResult<fts5_api*> fts5_of(Connection& conn) {
  sqlite3_stmt* stmt = nullptr;
  fts5_api* api = nullptr;
  if (sqlite3_prepare_v2(conn.handle(), "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr) == SQLITE_OK) {
    (void)sqlite3_step(stmt);
  }
  sqlite3_finalize(stmt);
  if (!api) return failure(WikiError::sql("cannot reach the full-text module"));
  return api;
}

}  // namespace wiki
