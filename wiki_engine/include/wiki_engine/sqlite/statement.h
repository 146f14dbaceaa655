// Statement: one prepared SQLite statement, finalized on destruction. Every
// value reaches SQL through bind(); nothing is formatted into the SQL text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/wiki_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace wiki {

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameter positions count from 1, as in SQLite.
  WikiResult<void> bind(int index, int64_t value);
  WikiResult<void> bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  WikiResult<void> bind(int index, double value);
  WikiResult<void> bind(int index, std::string_view text);
  WikiResult<void> bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  WikiResult<void> bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  WikiResult<void> bind(int index, std::nullopt_t);
  // The value of a column of another statement's current row, of whatever
  // storage class (blobs included), copied: for moving rows between
  // connections.
  WikiResult<void> bind_column(int index, const Row& row, int column);
  // Binds the text without copying it: it must stay in place and unchanged
  // until the statement has run or the parameter is bound again. For rows
  // written in bulk, where the copy is a large part of the cost.
  WikiResult<void> bind_unowned(int index, std::string_view text);
  WikiResult<void> bind_unowned(int index, const std::string& text) {
    return bind_unowned(index, std::string_view(text));
  }
  WikiResult<void> bind_unowned(int index, const std::optional<std::string>& text) {
    if (!text) return bind(index, std::nullopt);
    return bind_unowned(index, *text);
  }
  template <typename T>
  WikiResult<void> bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, std::nullopt);
    return bind(index, *value);
  }

  // Binds the arguments to positions 1, 2, ... in order.
  template <typename... Args>
  WikiResult<void> bind_all(const Args&... args) {
    int index = 0;
    WikiResult<void> result;
    ((result.ok() ? (void)(result = bind(++index, args)) : (void)0), ...);
    return result;
  }

  // Advances to the next row: true when a row is available through row(),
  // false when the statement has finished.
  WikiResult<bool> step();
  // Steps until the statement finishes, ignoring any rows.
  WikiResult<void> run();
  Row row() const;
  // Makes the statement ready to run again; bindings are kept.
  void reset();
  // Sets every parameter back to NULL, dropping unowned texts.
  void clear_bindings();

 private:
  WikiError last_error() const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  // The result's column names, read once a run for lookups by name. A run
  // may follow a change of the schema, so they are read again each run.
  mutable std::vector<std::string> column_names_;
};

}  // namespace wiki
