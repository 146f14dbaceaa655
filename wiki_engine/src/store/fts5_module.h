// The entry points of SQLite's full-text module on one connection, through
// which our own rank functions and tokenizer are added to it.
#pragma once

#include <sqlite3.h>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Valid while the connection is open.
WikiResult<fts5_api*> fts5_of(Connection& conn);

}  // namespace wiki
