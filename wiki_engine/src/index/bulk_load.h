// Writing the derived tables (pages, blocks, refs, properties, fts) from
// empty, as a full rebuild does. Keeping every secondary index, full-text
// row and foreign key up to date row by row is what makes such a load slow,
// so a bulk load sets them aside and builds them once at its end:
//
//   ForeignKeysOff off(conn);          // before the transaction opens
//   BEGIN;  begin_bulk_load(conn) -> BulkLoad;
//   ... insert every page's rows ...
//   load.finish(conn);  ...  COMMIT;
//
// Between the two calls the tables have their rows but no secondary
// indexes, no fts rows and no fts triggers, and the reference flags are
// stale; no other connection sees that state, since both calls run inside
// the caller's transaction.
#pragma once

#include <string>
#include <vector>

#include "wiki_engine/sqlite/connection.h"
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
  // Builds what was set aside, in the order each step needs: the indexes of
  // pages, blocks and properties; the reference flags (while refs has no
  // index to update); the refs indexes and the statistics; the fts rows;
  // the fts triggers.
  WikiResult<void> finish(Connection& conn) const;

 private:
  friend WikiResult<BulkLoad> begin_bulk_load(Connection& conn);
  std::vector<SetAsideIndex> indexes_;
  std::vector<SetAsideStat> stats_;
};

// Empties the derived tables, together with block_meta and review_history
// (their rows belong to blocks that are gone now; the caller keeps what it
// writes back), and sets the indexes, fts triggers and fts rows aside. On an
// open transaction of a connection whose foreign keys are off.
WikiResult<BulkLoad> begin_bulk_load(Connection& conn);

}  // namespace wiki
