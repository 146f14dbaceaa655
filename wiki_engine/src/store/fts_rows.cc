#include "store/fts_rows.h"

#include <string>
#include <string_view>

#include "store/migrations.h"
#include "wiki_engine/store/schema.h"

namespace wiki {
namespace {

constexpr char kDropTriggers[] =
    "DROP TRIGGER IF EXISTS blocks_ai;\n"
    "DROP TRIGGER IF EXISTS blocks_ad;\n"
    "DROP TRIGGER IF EXISTS blocks_au;\n"
    "DROP TRIGGER IF EXISTS fts_labels_au;";

// The log of the index's writes: the columns the triggers write, in their
// order. `fts` is 'delete' for a delete, NULL for an insert.
constexpr char kCreateLog[] =
    "CREATE TEMP TABLE fts_deferred (seq INTEGER PRIMARY KEY, fts TEXT, rowid INTEGER, "
    "block_id, page_id, content, page_title, tags);\n"
    "CREATE INDEX temp.fts_deferred_by_rowid ON fts_deferred (rowid, seq);";

// Every write of one rowid in the log after its first undoes the one before
// it with the same values (the index is only ever told to forget what it
// was given), so the net change is the first write if it is a delete and
// the last one if it is an insert. The deletes go first, all in one
// statement, then the inserts: each pass in rowid order flushes once.
constexpr char kWriteLog[] = R"sql(
INSERT INTO fts (fts, rowid, block_id, page_id, content, page_title, tags)
SELECT 'delete', rowid, block_id, page_id, content, page_title, tags FROM fts_deferred AS d
WHERE fts = 'delete' AND seq = (SELECT MIN(seq) FROM fts_deferred WHERE rowid = d.rowid)
ORDER BY rowid;
INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags)
SELECT rowid, block_id, page_id, content, page_title, tags FROM fts_deferred AS d
WHERE fts IS NULL AND seq = (SELECT MAX(seq) FROM fts_deferred WHERE rowid = d.rowid)
ORDER BY rowid;
DROP TABLE temp.fts_deferred;
)sql";

constexpr char kDropLoggingTriggers[] =
    "DROP TRIGGER temp.blocks_ai;\n"
    "DROP TRIGGER temp.blocks_ad;\n"
    "DROP TRIGGER temp.blocks_au;\n"
    "DROP TRIGGER temp.fts_labels_au;";

// Replaces every `from` in `text`; the count of replacements.
int replace_all(std::string& text, std::string_view from, std::string_view to) {
  int count = 0;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    ++count;
  }
  return count;
}

// The triggers as temporary ones of this connection that write the log in
// place of the index: the same statements, so the labels and the values
// logged are exactly those the triggers give.
WikiResult<std::string> logging_triggers() {
  std::string sql(fts_triggers());
  const int triggers = replace_all(sql, "CREATE TRIGGER IF NOT EXISTS ", "CREATE TEMP TRIGGER ");
  const int writes = replace_all(sql, "INSERT INTO fts (", "INSERT INTO fts_deferred (");
  if (triggers != 4 || writes != 6) {
    return failure(WikiError::sql("the fts triggers are not of the form the log expects"));
  }
  return sql;
}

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

WikiResult<void> set_cjk_aside(Connection& conn) {
  WIKI_TRY(
      conn.exec("DROP TRIGGER IF EXISTS blocks_cjk_ai;\n"
                "DROP TRIGGER IF EXISTS blocks_cjk_ad;\n"
                "DROP TRIGGER IF EXISTS blocks_cjk_au;"));
  return conn.exec("INSERT INTO fts_cjk (fts_cjk) VALUES ('delete-all')");
}

WikiResult<void> build_cjk(Connection& conn) {
  WIKI_TRY(conn.exec(fill_cjk()));
  return conn.exec(cjk_triggers());
}

WikiResult<void> defer_fts_writes(Connection& conn) {
  static const WikiResult<std::string> triggers = logging_triggers();
  if (!triggers.ok()) return failure(triggers.error());
  WIKI_TRY(drop_fts_triggers(conn));
  WIKI_TRY(conn.exec(kCreateLog));
  return conn.exec(*triggers);
}

WikiResult<void> write_deferred_fts(Connection& conn) {
  WIKI_TRY(conn.exec(kDropLoggingTriggers));
  WIKI_TRY(create_fts_triggers(conn));
  return conn.exec(kWriteLog);
}

}  // namespace wiki
