/*
 * Runs the SQLite wrappers against real databases and checks the values, errors and transaction
 * states that come back. The tests share no state: each opens its own database, in memory through
 * memory_db(), except the last, which opens one file twice because two connections must see the
 * same data. Results are read through a Row after a step that gave true. Several tests turn on
 * scope: a block ends so that a destructor runs, and the lines after it check what the destructor
 * left behind.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <string>

#include "sqlite/scoped_pragma.h"
#include "support/scratch_dir.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/sqlite/transaction.h"

namespace wiki {
namespace {

// Uses EXPECT rather than ASSERT because a fatal gtest assertion returns without a value, which a
// function returning a Connection cannot do. Each call gives a separate, empty database.
Connection memory_db() {
  auto conn = Connection::open(":memory:");
  EXPECT_TRUE(conn.ok());
  return std::move(conn).value();
}

int64_t pragma(Connection& db, const std::string& name) {
  return read_pragma(db, name).value_or(-1);
}

TEST(SqliteWrapper, ScopedPragmaHoldsItsValueAndGivesTheOldOneBack) {
  Connection db = memory_db();
  ASSERT_TRUE(db.exec("PRAGMA cache_size = -2000; PRAGMA secure_delete = 1").ok());
  struct Case {
    const char* name;
    int64_t inside;
    int64_t before;
  };
  // For cache_size the reading must go from -2000 to -65536 inside the block and return to -2000
  // once the destructor has run.
  for (const Case& c : {Case{"cache_size", -65536, -2000}, Case{"secure_delete", 0, 1}}) {
    {
      ScopedPragma set(db, c.name, c.inside);
      EXPECT_EQ(pragma(db, c.name), c.inside) << c.name;
    }
    EXPECT_EQ(pragma(db, c.name), c.before) << c.name;
  }
  // A pragma without a value to read is not touched, and nothing fails.
  { ScopedPragma unknown(db, "no_such_pragma", 1); }
  EXPECT_EQ(pragma(db, "cache_size"), -2000);
}

TEST(SqliteWrapper, BoundValuesRoundTripAndAreNeverSql) {
  Connection db = memory_db();
  // The columns have no declared type, so SQLite applies no conversion and each value keeps the
  // storage class it was bound with. The typeof check below relies on this.
  ASSERT_TRUE(db.exec("CREATE TABLE t (a, b, c, d, e)").ok());
  auto insert = db.prepare("INSERT INTO t VALUES (?, ?, ?, ?, ?)");
  ASSERT_TRUE(insert.ok());
  // Spliced into the statement, this text would close the string literal and drop the table. As a
  // bound value it must come back unchanged.
  const std::string hostile = "x'); DROP TABLE t; --";
  // The values go to the placeholders from left to right. The smallest int64 tests the edge of the
  // range, 0.25 is exact in binary and so can be compared with ==, and the empty optional becomes
  // NULL.
  ASSERT_TRUE(insert
                  ->bind_all(std::numeric_limits<int64_t>::min(), 0.25, hostile, std::string(),
                             std::optional<int64_t>())
                  .ok());
  ASSERT_TRUE(insert->run().ok());

  auto select = db.prepare("SELECT a, b, c, d, e, typeof(d) AS d_type FROM t");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(*select->step());
  Row row = select->row();
  EXPECT_EQ(*row.int64("a"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(*row.real("b"), 0.25);
  EXPECT_EQ(*row.text("c"), hostile);
  // An empty text stays text, not NULL.
  EXPECT_EQ(*row.text("d_type"), "text");
  EXPECT_EQ(*row.text("d"), "");
  EXPECT_FALSE(row.optional_int64("e")->has_value());
  // A false step means no row is left. It comes after the reads because stepping on invalidates
  // the current row's column values.
  EXPECT_FALSE(*select->step());
}

// A connection keeps its statements across operations; each operation
// leaves them as if freshly prepared: not mid-rows (which would keep a read
// open on a pooled connection) and holding none of its texts.
TEST(SqliteWrapper, KeptStatementsOutliveTheOperationButNotItsState) {
  Connection db = memory_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2)").ok());
  constexpr char kRows[] = "SELECT x FROM t";
  constexpr char kEcho[] = "SELECT ?";
  // Declared outside the block so that the statement's address can be compared with the one the
  // second operation gets.
  Statement* first = nullptr;
  {
    StatementCache op(db);
    auto rows = op.get(kRows);
    ASSERT_TRUE(rows.ok());
    first = *rows;
    // Reads one of the two rows and stops, so the statement is still in the middle of its result
    // when the operation ends.
    ASSERT_TRUE(*first->step());
    auto echo = op.get(kEcho);
    ASSERT_TRUE(echo.ok());
    // Declared after op and therefore destroyed before it, so the bound text is already gone when
    // op's destructor runs.
    const std::string text = "gone after the operation";
    ASSERT_TRUE((*echo)->bind_unowned(1, text).ok());
  }
  // Walks all statements still prepared on the connection; a null argument asks for the first. A
  // statement is busy when it was stepped but neither finished nor reset.
  for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s;
       s = sqlite3_next_stmt(db.handle(), s)) {
    EXPECT_FALSE(sqlite3_stmt_busy(s)) << sqlite3_sql(s);
  }
  StatementCache op(db);
  auto rows = op.get(kRows);
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(*rows, first);
  ASSERT_TRUE(*(*rows)->step());
  // The first row again: a statement left where the first operation stopped would give 2 here.
  EXPECT_EQ(*(*rows)->row().int64(0), 1);
  auto echo = op.get(kEcho);
  ASSERT_TRUE(echo.ok() && *(*echo)->step());
  // An unbound parameter reads as NULL. Resetting a statement in SQLite keeps its bindings, so
  // this holds only if they were cleared as well.
  EXPECT_EQ(*(*echo)->row().optional_text(0), std::nullopt);
}

TEST(SqliteWrapper, RowFindsColumnsByNameIgnoringAsciiCaseLeftmostFirst) {
  Connection db = memory_db();
  // The first two names differ only in case, so a lookup of "KIND" fits both and must give 1, the
  // left one.
  auto stmt = db.prepare("SELECT 1 AS Kind, 2 AS kind, 'é' AS Ärger");
  ASSERT_TRUE(stmt.ok());
  ASSERT_TRUE(*stmt->step());
  Row row = stmt->row();
  EXPECT_EQ(*row.int64("KIND"), 1);
  EXPECT_EQ(*row.text("Ärger"), "é");
  // Only ASCII letters fold.
  auto folded = row.text("ärger");
  ASSERT_FALSE(folded.ok());
  EXPECT_EQ(folded.error().display(), "sqlite error: Invalid column name: ärger");
}

TEST(SqliteWrapper, TypedGettersRefuseOtherStorageClasses) {
  Connection db = memory_db();
  // One column for each storage class, plus a text holding the byte FF, which cannot occur in
  // UTF-8. The messages below contain the column positions, so the order matters here.
  auto stmt = db.prepare(
      "SELECT 7 AS i, 1.5 AS r, 'txt' AS t, X'00' AS b, NULL AS n, CAST(X'FF' AS TEXT) AS bad");
  ASSERT_TRUE(stmt.ok());
  ASSERT_TRUE(*stmt->step());
  Row row = stmt->row();

  struct Case {
    WikiResult<std::string> got;
    const char* message;
  };
  // Brings the getters' different result types into one type for the table. A getter that wrongly
  // accepts its column becomes a success holding "ok", which the loop then rejects.
  auto error_of = [](auto result) -> WikiResult<std::string> {
    if (result.ok()) return std::string("ok");
    return failure(std::move(result).error());
  };
  // The optional getters appear here too: they allow NULL, but still refuse a value of another
  // class.
  const Case cases[] = {
      {error_of(row.text("i")), "Invalid column type Integer at index: 0, name: i"},
      {error_of(row.text("b")), "Invalid column type Blob at index: 3, name: b"},
      {error_of(row.text("n")), "Invalid column type Null at index: 4, name: n"},
      {error_of(row.text("bad")),
       "Invalid column type Text at index: 5, name: bad (invalid UTF-8)"},
      {error_of(row.int64("r")), "Invalid column type Real at index: 1, name: r"},
      {error_of(row.int64("t")), "Invalid column type Text at index: 2, name: t"},
      {error_of(row.int64("n")), "Invalid column type Null at index: 4, name: n"},
      {error_of(row.optional_int64("t")), "Invalid column type Text at index: 2, name: t"},
      {error_of(row.real("t")), "Invalid column type Text at index: 2, name: t"},
      {error_of(row.optional_text("i")), "Invalid column type Integer at index: 0, name: i"},
      {error_of(row.text("missing")), "Invalid column name: missing"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.got.ok()) << c.message;
    EXPECT_EQ(c.got.error().kind, WikiErrorKind::Sql);
    // The message field lacks the "sqlite error: " prefix that display() adds.
    EXPECT_EQ(c.got.error().message, c.message);
  }
  // Reals accept integers; optional getters accept NULL.
  EXPECT_EQ(*row.real("i"), 7.0);
  EXPECT_FALSE(row.optional_text("n")->has_value());
  EXPECT_FALSE(row.optional_real("n")->has_value());
}

TEST(SqliteWrapper, QueryErrorsAreErrors) {
  Connection db = memory_db();
  // Table names are resolved while the statement is compiled, so this fails in prepare. The
  // duplicate key below is found only when the insert runs.
  auto missing = db.prepare("SELECT * FROM nowhere");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().display(), "sqlite error: no such table: nowhere");

  ASSERT_TRUE(db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (1);").ok());
  auto dup = db.prepare("INSERT INTO t VALUES (1)");
  ASSERT_TRUE(dup.ok());
  auto ran = dup->run();
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().message, "UNIQUE constraint failed: t.id");

  // The first statement is valid, so the error shows that exec reports a failure later in the
  // batch.
  auto batch = db.exec("INSERT INTO t VALUES (2); SELEC 1;");
  ASSERT_FALSE(batch.ok());
  EXPECT_EQ(batch.error().message, "near \"SELEC\": syntax error");
}

// COUNT(*) gives one row even for an empty table, so the step must succeed and the result is then
// 0. Expects a table named t.
int64_t count_rows(Connection& db) {
  auto stmt = db.prepare("SELECT COUNT(*) FROM t");
  EXPECT_TRUE(stmt.ok() && *stmt->step());
  return *stmt->row().int64(0);
}

TEST(SqliteWrapper, TransactionRollsBackUnlessCommitted) {
  Connection db = memory_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t (x)").ok());
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.ok());
    EXPECT_TRUE(db.in_transaction());
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES (1)").ok());
  }
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(count_rows(db), 0);
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES (1)").ok());
    ASSERT_TRUE(tx->commit().ok());
  }
  // The destructor has run after the commit and must not have undone it.
  EXPECT_EQ(count_rows(db), 1);
}

TEST(SqliteWrapper, FailedCommitRollsBack) {
  Connection db = memory_db();
  // A deferred foreign key fails at COMMIT and leaves the transaction open.
  ASSERT_TRUE(db.exec("PRAGMA foreign_keys = ON;"
                      "CREATE TABLE p (id INTEGER PRIMARY KEY);"
                      "CREATE TABLE t (x REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);")
                  .ok());
  auto tx = Transaction::begin(db);
  ASSERT_TRUE(tx.ok());
  // No row 42 exists in p, but the deferred check lets the insert through until the commit.
  ASSERT_TRUE(db.exec("INSERT INTO t VALUES (42)").ok());
  auto committed = tx->commit();
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.error().message, "FOREIGN KEY constraint failed");
  // tx is still alive here, so it is the failed commit() that must have rolled back, not the
  // destructor.
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(count_rows(db), 0);
}

// A transaction that reads before it writes must not be overtaken by a
// writer on another connection: its own write would then fail at once
// instead of waiting.
TEST(SqliteWrapper, TransactionIsNotOvertakenByAnotherWriter) {
  // Declared first so that the folder is removed after both connections are closed.
  testing::ScratchDir dir;
  const std::string path = (dir.path() / "t.db").string();
  auto first = Connection::open(path);
  // The short timeout keeps the expected lock failure below from holding up the test.
  auto second = Connection::open(path, /*busy_timeout_ms=*/20);
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_TRUE(first->exec("PRAGMA journal_mode = WAL; CREATE TABLE t (x)").ok());

  auto tx = Transaction::begin(*first);
  ASSERT_TRUE(tx.ok());
  // This read fixes the snapshot of the transaction. If another connection committed a write after
  // it, SQLite would refuse this transaction's own write.
  EXPECT_EQ(count_rows(*first), 0);
  // Fails because the first connection holds the write lock from begin on, before it has written
  // anything.
  EXPECT_FALSE(second->exec("INSERT INTO t VALUES (2)").ok()) << "the other writer waits";
  ASSERT_TRUE(first->exec("INSERT INTO t VALUES (1)").ok());
  ASSERT_TRUE(tx->commit().ok());
  EXPECT_TRUE(second->exec("INSERT INTO t VALUES (2)").ok());
  // One row from each connection: the refused insert left nothing behind.
  EXPECT_EQ(count_rows(*second), 2);
}

}  // namespace
}  // namespace wiki
