#include "store/fts_rows.h"

#include <string>

#include "store/migrations.h"
#include "wiki_engine/store/schema.h"

namespace wiki {
namespace {

constexpr char kDropTriggers[] =
    "DROP TRIGGER IF EXISTS blocks_ai;\n"
    "DROP TRIGGER IF EXISTS blocks_ad;\n"
    "DROP TRIGGER IF EXISTS blocks_au;\n"
    "DROP TRIGGER IF EXISTS fts_labels_au;";

}  // namespace

WikiResult<void> drop_fts_triggers(Connection& conn) { return conn.exec(kDropTriggers); }

WikiResult<void> create_fts_triggers(Connection& conn) { return conn.exec(fts_triggers()); }

// Dropping the index and creating it anew empties it in one step; the
// 'delete-all' command reads its whole structure back.
WikiResult<void> empty_fts(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> sql, stored_schema_sql(conn, "table", "fts"));
  if (!sql) return failure(WikiError::sql("no fts table"));
  WIKI_TRY(conn.exec("DROP TABLE fts"));
  WIKI_TRY(conn.exec(*sql));
  return conn.exec("DELETE FROM fts_labels");
}

// Into one segment, as migration 9 leaves an older index: the merges that
// later small writes set off then stay among small segments.
WikiResult<void> build_fts(Connection& conn) {
  WIKI_TRY(conn.exec("INSERT INTO fts (fts) VALUES ('rebuild')"));
  return conn.exec("INSERT INTO fts (fts) VALUES ('optimize')");
}

}  // namespace wiki
