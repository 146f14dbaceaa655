#include "wiki_engine/sqlite/connection.h"

#include <sqlite3.h>

#include <utility>

#include "sqlite/damage_mark.h"

namespace wiki {

namespace {

// SQLite's count of the memory it holds takes one process-wide lock on
// every allocation; with lookaside left out of the system library, that
// makes every connection of the process wait on every other one. Nothing
// here reads the count. The switch takes only before SQLite first starts in
// the process, so it is made before the first open; when something else
// started SQLite earlier it is refused, and the count stays on.
void stop_counting_memory() {
  static const bool once = [] {
    (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)once;
}

}  // namespace

WikiResult<Connection> Connection::open(const std::string& path, int busy_timeout_ms) {
  stop_counting_memory();
  sqlite3* db = nullptr;
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return failure(WikiError::sql(std::move(message)));
  }
  Connection conn(db);
  if (sqlite3_busy_timeout(db, busy_timeout_ms) != SQLITE_OK) return failure(conn.last_error());
  return conn;
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cached_(std::move(other.cached_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cached_ = std::move(other.cached_);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  cached_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

WikiError Connection::last_error() const { return sqlite_failure(db_, sqlite3_errmsg(db_)); }

WikiResult<void> Connection::exec(std::string_view sql) {
  // sqlite3_exec needs a terminated string; a view may not be one.
  const std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return failure(sqlite_failure(db_, std::move(error)));
  }
  return {};
}

WikiResult<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail) !=
      SQLITE_OK) {
    return failure(last_error());
  }
  if (!stmt) return failure(WikiError::sql("empty statement"));
  return Statement(db_, stmt);
}

bool Connection::last_failure_was_busy() const {
  return db_ && (sqlite3_extended_errcode(db_) & 0xFF) == SQLITE_BUSY;
}

WikiResult<Statement*> Connection::cached(std::string_view sql) {
  auto it = cached_.find(sql);
  if (it == cached_.end()) {
    WIKI_ASSIGN_OR_RETURN(Statement stmt, prepare(sql));
    it = cached_.emplace(std::string(sql), std::move(stmt)).first;
  } else {
    it->second.reset();
  }
  return &it->second;
}

bool Connection::in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

int64_t Connection::changes() const { return sqlite3_changes64(db_); }

bool Connection::foreign_keys_pending() const {
  int pending = 0;
  int highest = 0;
  return sqlite3_db_status(db_, SQLITE_DBSTATUS_DEFERRED_FKS, &pending, &highest, 0) == SQLITE_OK &&
         pending != 0;
}

}  // namespace wiki
