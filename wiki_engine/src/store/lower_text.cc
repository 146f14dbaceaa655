/*
 * Adds wiki_lower to one connection: SQLite calls lower_function for each value, which runs the
 * text through lower_unicode; NULL stays NULL.
 */
#include "store/lower_text.h"

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

void lower_function(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  // Text before size: sqlite3_value_text may convert the value to UTF-8, and the byte count must
  // be that of the converted text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const int size = sqlite3_value_bytes(args[0]);
  const std::string lowered = lower_unicode(std::string_view(text ? text : "", size));
  // SQLITE_TRANSIENT makes SQLite copy the bytes, as lowered ends with this call.
  sqlite3_result_text(context, lowered.data(), static_cast<int>(lowered.size()), SQLITE_TRANSIENT);
}

}  // namespace

WikiResult<void> register_lower_text(Connection& conn) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  if (sqlite3_create_function_v2(conn.handle(), "wiki_lower", 1, kFlags, nullptr, lower_function,
                                 nullptr, nullptr, nullptr) != SQLITE_OK) {
    return failure(WikiError::sql(sqlite3_errmsg(conn.handle())));
  }
  return {};
}

}  // namespace wiki
