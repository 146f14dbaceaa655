/*
 * Reads typed values from a statement's current row. The getters by index check the range and the
 * storage class before they read; those by name look up the index and go on through the same
 * checks. Nothing is converted except an integer read as a real. A NULL is a value to the optional
 * getters and a type error to the plain ones.
 */
#include "wiki_engine/sqlite/row.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// Used only in error texts; SQLITE_NULL falls to the default.
const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

// Folds only A to Z, whatever the locale: "Page_ID" equals "page_id", while bytes outside ASCII
// must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

}  // namespace

int Row::column_count() const { return sqlite3_column_count(stmt_); }

// Searches from the left, so of two columns with the same name the first is found. Each lookup
// scans the names again; a loop over many rows can look up the index once and use that.
WikiResult<int> Row::column_index(std::string_view name) const {
  for (size_t i = 0; i < column_names_->size(); ++i) {
    if (ascii_iequals((*column_names_)[i], name)) return static_cast<int>(i);
  }
  return failure(WikiError::sql(fmt::format("Invalid column name: {}", name)));
}

WikiError Row::invalid_index(int index) const {
  return WikiError::sql(fmt::format("Invalid column index: {}", index));
}

// A NULL in column 2, "title", reads "Invalid column type Null at index: 2, name: title". The
// index must already be in range, since SQLite is asked about that column.
WikiError Row::invalid_type(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return WikiError::sql(fmt::format("Invalid column type {} at index: {}, name: {}",
                                    storage_class_name(sqlite3_column_type(stmt_, index)), index,
                                    name ? name : ""));
}

// Must come before any sqlite3_column call: SQLite leaves the result for an index out of range
// undefined.
WikiResult<int> Row::checked(int index) const {
  // The names are the statement's columns, one each.
  if (index < 0 || static_cast<size_t>(index) >= column_names_->size()) {
    return failure(invalid_index(index));
  }
  return index;
}

WikiResult<std::optional<std::string>> Row::optional_text(int index) const {
  WIKI_ASSIGN_OR_RETURN(int i, checked(index));
  // Asked before the value is read, because a read that converts leaves the reported type
  // undefined.
  const int type = sqlite3_column_type(stmt_, i);
  if (type == SQLITE_NULL) return std::optional<std::string>();
  if (type != SQLITE_TEXT) return failure(invalid_type(i));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  // The length comes from SQLite, not from a terminator, so text with a NUL inside stays whole.
  // The bytes are asked for after the text, so they count its UTF-8 form.
  std::string text(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
  // SQLite stores text without checking its encoding, so invalid bytes are stopped here, before
  // they reach callers.
  if (!is_utf8(text)) {
    const char* name = sqlite3_column_name(stmt_, i);
    return failure(WikiError::sql(fmt::format(
        "Invalid column type Text at index: {}, name: {} (invalid UTF-8)", i, name ? name : "")));
  }
  return std::optional<std::string>(std::move(text));
}

WikiResult<std::string> Row::text(int index) const {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> value, optional_text(index));
  // Only a NULL gets here without a value; the index has passed its check.
  if (!value) return failure(invalid_type(index));
  return std::move(*value);
}

// Strict about storage: the text "12" and the real 3.0 both fail rather than being converted.
WikiResult<std::optional<int64_t>> Row::optional_int64(int index) const {
  WIKI_ASSIGN_OR_RETURN(int i, checked(index));
  const int type = sqlite3_column_type(stmt_, i);
  if (type == SQLITE_NULL) return std::optional<int64_t>();
  if (type != SQLITE_INTEGER) return failure(invalid_type(i));
  return std::optional<int64_t>(sqlite3_column_int64(stmt_, i));
}

// The plain getters read the value themselves: the ranked searches read
// every match through them, and each sqlite3_column call takes the
// connection's mutex.
WikiResult<int64_t> Row::int64(int index) const {
  WIKI_ASSIGN_OR_RETURN(int i, checked(index));
  // A NULL fails here as well, as its type is not integer.
  if (sqlite3_column_type(stmt_, i) != SQLITE_INTEGER) return failure(invalid_type(i));
  return sqlite3_column_int64(stmt_, i);
}

WikiResult<std::optional<double>> Row::optional_real(int index) const {
  WIKI_ASSIGN_OR_RETURN(int i, checked(index));
  const int type = sqlite3_column_type(stmt_, i);
  if (type == SQLITE_NULL) return std::optional<double>();
  // A whole number may be stored as an integer, so 3 is read as 3.0. Above 2^53 the conversion may
  // round: 9007199254740993 becomes 9007199254740992.
  if (type == SQLITE_INTEGER) {
    return std::optional<double>(static_cast<double>(sqlite3_column_int64(stmt_, i)));
  }
  if (type != SQLITE_FLOAT) return failure(invalid_type(i));
  return std::optional<double>(sqlite3_column_double(stmt_, i));
}

// Takes integers as optional_real() does, but a NULL falls through to the type error.
WikiResult<double> Row::real(int index) const {
  WIKI_ASSIGN_OR_RETURN(int i, checked(index));
  const int type = sqlite3_column_type(stmt_, i);
  if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, i));
  if (type != SQLITE_FLOAT) return failure(invalid_type(i));
  return sqlite3_column_double(stmt_, i);
}

// An unknown name fails with its own error before any value is read.
WikiResult<std::string> Row::text(std::string_view name) const {
  WIKI_ASSIGN_OR_RETURN(int i, column_index(name));
  return text(i);
}

WikiResult<std::optional<std::string>> Row::optional_text(std::string_view name) const {
  WIKI_ASSIGN_OR_RETURN(int i, column_index(name));
  return optional_text(i);
}

WikiResult<int64_t> Row::int64(std::string_view name) const {
  WIKI_ASSIGN_OR_RETURN(int i, column_index(name));
  return int64(i);
}

WikiResult<std::optional<int64_t>> Row::optional_int64(std::string_view name) const {
  WIKI_ASSIGN_OR_RETURN(int i, column_index(name));
  return optional_int64(i);
}

WikiResult<double> Row::real(std::string_view name) const {
  WIKI_ASSIGN_OR_RETURN(int i, column_index(name));
  return real(i);
}

WikiResult<std::optional<double>> Row::optional_real(std::string_view name) const {
  WIKI_ASSIGN_OR_RETURN(int i, column_index(name));
  return optional_real(i);
}

}  // namespace wiki
