// Writing the derived tables (pages, blocks, refs, properties, fts) from
// empty, as a full rebuild does. Keeping every secondary index, full-text
// row and foreign key up to date row by row is what makes such a load slow,
// so a bulk load sets them aside and builds them once at its end:
//
//   ForeignKeysOff off(conn);          // before the transaction opens
//   ScopedPragma fast(conn, "secure_delete", 0);
//   BEGIN;  begin_bulk_load(conn) -> BulkLoad;
//   load.add_page(tx, rows) for every page ...
//   load.finish(conn);  ...  COMMIT;
//
// Between the two calls the tables have their rows and the fts labels but
// no secondary indexes, no fts rows and no fts triggers, and a reference
// to a page added after its own is not yet marked resolved; no other
// connection sees that state, since both calls run inside the caller's
// transaction. Nothing of a page but the ids and names a reference can
// find stays in memory once it is written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "indexer/fts_build.h"
#include "indexer/loaded_targets.h"
#include "indexer/page_rows.h"
#include "wiki_engine/records/page.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Turns the connection's foreign key checks off for its lifetime. SQLite
// ignores the switch inside a transaction, so it must enclose one. With the
// checks on, emptying a table walks its child rows one at a time and every
// insert looks up its parents.
class ForeignKeysOff {
 public:
  explicit ForeignKeysOff(Connection& conn);
  ~ForeignKeysOff();
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

  // Whether the switch took: false when a transaction was already open.
  WikiResult<void> status() const { return status_; }

 private:
  Connection& conn_;
  WikiResult<void> status_;
};

struct SetAsideIndex {
  std::string name;
  std::string table;
  std::string sql;  // as stored in the schema
};

// The planner statistics of one set-aside index (a sqlite_stat1 row).
struct SetAsideStat {
  std::string table;
  std::string index;
  std::string stat;
};

class BulkLoad {
 public:
  // Writes the page's row, blocks, properties, references and fts labels,
  // and hands its block texts and tags to the full-text build. On failure
  // nothing of the page is kept here, `rows` is as it was but for the flags
  // of its references, and the caller rolls back what was written.
  WikiResult<WrittenCounts> add_page(StatementCache& tx, PageRows& rows);

  // Whether a page added so far has a block of this id.
  bool holds_block(std::string_view id) const { return targets_.holds_block(id); }

  // Builds what was set aside, in the order each step needs: the indexes of
  // pages, blocks and properties; the flags of the references to pages
  // added after them; the refs indexes and the statistics; the fts rows,
  // built beside the load or else read through the labels; the fts
  // triggers.
  WikiResult<void> finish(Connection& conn);

 private:
  friend WikiResult<BulkLoad> begin_bulk_load(Connection& conn);

  std::vector<SetAsideIndex> indexes_;
  // Builds the fts rows beside the load; null when the form of `fts` asks
  // for the build from the labels at the end.
  std::unique_ptr<FtsBuild> fts_build_;
  std::vector<SetAsideStat> stats_;
  LoadedTargets targets_;
};

// Empties the derived tables, together with block_meta and review_history
// (their rows belong to blocks that are gone now; the caller keeps what it
// writes back), and sets the indexes, fts triggers and fts rows aside. On an
// open transaction of a connection whose foreign keys are off.
WikiResult<BulkLoad> begin_bulk_load(Connection& conn);

}  // namespace wiki
