#include "index/fts_rows.h"

#include "index/migrations.h"
#include "wiki_engine/sqlite/transaction.h"

namespace wiki {
namespace {

constexpr char kDropTriggers[] =
    "DROP TRIGGER IF EXISTS blocks_ai;\n"
    "DROP TRIGGER IF EXISTS blocks_ad;\n"
    "DROP TRIGGER IF EXISTS blocks_au;";

// The same two subqueries as the triggers, so page_title and the order of
// the tags come out the same.
constexpr char kInsertMissing[] = R"sql(
INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags)
SELECT b.rowid, b.id, b.page_id, b.content,
       (SELECT title FROM pages WHERE id = b.page_id),
       (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = b.id AND kind = 'tag')
FROM blocks AS b
WHERE NOT EXISTS (SELECT 1 FROM fts WHERE rowid = b.rowid)
ORDER BY b.rowid
)sql";

// Triggers that do not name rowid are the old form.
constexpr char kOldTriggers[] =
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'blocks' "
    "AND name IN ('blocks_ai', 'blocks_ad', 'blocks_au') AND sql NOT LIKE '%rowid%'";

// fts is read in full and written back, one row per block (a second row for
// the same block is dropped, as is a row whose block is gone).
constexpr char kRekey[] = R"sql(
CREATE TEMP TABLE fts_rekeyed AS
SELECT b.rowid AS block_rowid, f.block_id, f.page_id, f.content, f.page_title, f.tags
FROM fts AS f JOIN blocks AS b ON b.id = f.block_id
GROUP BY b.rowid;
DELETE FROM fts;
INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags)
SELECT block_rowid, block_id, page_id, content, page_title, tags
FROM temp.fts_rekeyed ORDER BY block_rowid;
DROP TABLE temp.fts_rekeyed;
)sql";

}  // namespace

WikiResult<void> drop_fts_triggers(Connection& conn) { return conn.exec(kDropTriggers); }

WikiResult<void> create_fts_triggers(Connection& conn) { return conn.exec(fts_triggers()); }

WikiResult<void> insert_missing_fts_rows(Connection& conn) { return conn.exec(kInsertMissing); }

WikiResult<void> repair_fts_keys(Connection& conn) {
  {
    WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kOldTriggers));
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) return failure(WikiError::sql("no trigger count"));
    WIKI_ASSIGN_OR_RETURN(int64_t old_triggers, stmt.row().int64(0));
    if (old_triggers == 0) return {};
  }
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn));
  WIKI_TRY(drop_fts_triggers(conn));
  WIKI_TRY(create_fts_triggers(conn));
  WIKI_TRY(conn.exec(kRekey));
  WIKI_TRY(insert_missing_fts_rows(conn));
  return tx.commit();
}

}  // namespace wiki
