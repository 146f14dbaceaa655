// Row: a read-only view of the current result row of a statement. Columns
// are found by name (ASCII case-insensitive, leftmost of duplicates) or by
// position; a missing column or a value of the wrong storage class is a
// WikiError::sql whose text begins "Invalid column name: " or
// "Invalid column type ".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/wiki_error.h"

struct sqlite3_stmt;

namespace wiki {

class Row {
 public:
  // `column_names` are the statement's as read for its current run.
  Row(sqlite3_stmt* stmt, const std::vector<std::string>& column_names)
      : stmt_(stmt), column_names_(&column_names) {}

  int column_count() const;
  // The position of the leftmost column named `name`.
  WikiResult<int> column_index(std::string_view name) const;

  // By name. Texts must be TEXT holding valid UTF-8; integers must be
  // INTEGER; reals accept REAL and INTEGER. NULL is allowed only by the
  // optional getters.
  WikiResult<std::string> text(std::string_view name) const;
  WikiResult<std::optional<std::string>> optional_text(std::string_view name) const;
  WikiResult<int64_t> int64(std::string_view name) const;
  WikiResult<std::optional<int64_t>> optional_int64(std::string_view name) const;
  WikiResult<double> real(std::string_view name) const;
  WikiResult<std::optional<double>> optional_real(std::string_view name) const;

  // By position, with the same rules.
  WikiResult<std::string> text(int index) const;
  WikiResult<std::optional<std::string>> optional_text(int index) const;
  WikiResult<int64_t> int64(int index) const;
  WikiResult<std::optional<int64_t>> optional_int64(int index) const;
  WikiResult<double> real(int index) const;
  WikiResult<std::optional<double>> optional_real(int index) const;

 private:
  friend class Statement;  // binds a column's value as it is
  WikiError invalid_index(int index) const;
  WikiError invalid_type(int index) const;
  WikiResult<int> checked(int index) const;

  sqlite3_stmt* stmt_;
  const std::vector<std::string>* column_names_;
};

}  // namespace wiki
