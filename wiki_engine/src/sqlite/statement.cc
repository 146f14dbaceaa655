/*
 * Owns one prepared SQLite statement: values are bound, step() moves through the rows, and row()
 * gives a view of the current one. A call that fails turns the connection's last error into the
 * result, through the same function that marks a damaged database. reset() makes the statement
 * ready to run again with its bindings kept.
 */
#include "wiki_engine/sqlite/statement.h"

#include <sqlite3.h>

#include <utility>

#include "sqlite/damage_mark.h"

namespace wiki {

// The source is left with no statement, so only one object finalizes it.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      column_names_(std::move(other.column_names_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    column_names_ = std::move(other.column_names_);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

WikiError Statement::last_error() const { return sqlite_failure(db_, sqlite3_errmsg(db_)); }

WikiResult<void> Statement::bind(int index, int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return failure(last_error());
  return {};
}

WikiResult<void> Statement::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) return failure(last_error());
  return {};
}

namespace {

int bind_text(sqlite3_stmt* stmt, int index, std::string_view text, void (*lifetime)(void*)) {
  // An empty view may have a null data pointer, which SQLite would bind as
  // NULL; an empty text must stay an empty text.
  const char* data = text.data() ? text.data() : "";
  return sqlite3_bind_text64(stmt, index, data, text.size(), lifetime, SQLITE_UTF8);
}

}  // namespace

// SQLite copies the text, so the caller may drop it at once.
WikiResult<void> Statement::bind(int index, std::string_view text) {
  if (bind_text(stmt_, index, text, SQLITE_TRANSIENT) != SQLITE_OK) return failure(last_error());
  return {};
}

// SQLite keeps only the pointer: the bytes must stay alive and unchanged until the parameter is
// bound anew or the statement is finalized.
WikiResult<void> Statement::bind_unowned(int index, std::string_view text) {
  if (bind_text(stmt_, index, text, SQLITE_STATIC) != SQLITE_OK) return failure(last_error());
  return {};
}

WikiResult<void> Statement::bind(int index, std::nullopt_t) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return failure(last_error());
  return {};
}

// Copies the value with its storage class, so NULL stays NULL. Parameters count from 1 and columns
// from 0; the column is not range-checked here.
WikiResult<void> Statement::bind_column(int index, const Row& row, int column) {
  if (sqlite3_bind_value(stmt_, index, sqlite3_column_value(row.stmt_, column)) != SQLITE_OK) {
    return failure(last_error());
  }
  return {};
}

WikiResult<bool> Statement::step() {
  // A new run begins. SQLite may prepare the statement again after a schema change, so the names
  // of the last run are dropped.
  if (!sqlite3_stmt_busy(stmt_)) column_names_.clear();
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Taken before the reset, while the connection still reports this failure; the reset then lets
  // the statement be bound and run again.
  WikiError error = last_error();
  sqlite3_reset(stmt_);
  return failure(std::move(error));
}

// Steps past any rows without reading them, so it also suits statements that return some.
WikiResult<void> Statement::run() {
  for (;;) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, step());
    if (!has_row) return {};
  }
}

Row Statement::row() const {
  // The names are fetched once per run, at its first row, and shared by the rows after it.
  if (column_names_.empty()) {
    const int count = sqlite3_column_count(stmt_);
    column_names_.reserve(count);
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(stmt_, i);
      column_names_.emplace_back(name ? name : "");
    }
  }
  return Row(stmt_, column_names_);
}

void Statement::reset() { sqlite3_reset(stmt_); }

// A reset alone keeps the bound values; this sets them to NULL.
void Statement::clear_bindings() { sqlite3_clear_bindings(stmt_); }

}  // namespace wiki
