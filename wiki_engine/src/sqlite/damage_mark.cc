#include "sqlite/damage_mark.h"

#include <sqlite3.h>

#include <fstream>

namespace wiki {

std::filesystem::path damage_mark_path(const std::filesystem::path& db_path) {
  std::filesystem::path mark = db_path;
  mark += ".rebuild-needed";
  return mark;
}

WikiError sqlite_failure(sqlite3* db, std::string message) {
  const int code = db ? sqlite3_errcode(db) & 0xFF : SQLITE_OK;
  if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB) return WikiError::sql(std::move(message));
  const char* file = sqlite3_db_filename(db, "main");
  if (file == nullptr || *file == '\0' || sqlite3_db_readonly(db, "main") != 0) {
    return WikiError::sql(std::move(message));
  }
  // Best effort: without the mark the damage is found again at the next
  // failure, and the text below still tells the user.
  std::ofstream(damage_mark_path(file)).flush();
  return WikiError::sql(message +
                        "; the index is damaged and is rebuilt from the page files when the "
                        "wiki next opens");
}

}  // namespace wiki
