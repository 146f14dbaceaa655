// What a connection does on meeting a damaged database: the statement
// fails with a text that says so, and a mark is left beside the file, so
// that the next open of the index sets the file aside and rebuilds it.
#pragma once

#include <filesystem>

#include "wiki_engine/wiki_error.h"

struct sqlite3;

namespace wiki {

// The mark beside the database file at `db_path`.
std::filesystem::path damage_mark_path(const std::filesystem::path& db_path);

// The error of the failure just met on `db`, `message` its text. When the
// database is damaged (corrupt, or not a database) and `db` may write it,
// the mark is left and the text tells what happens next; a read-only
// connection (one reading a damaged file on purpose) leaves no mark.
WikiError sqlite_failure(sqlite3* db, std::string message);

}  // namespace wiki
