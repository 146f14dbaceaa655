// wiki_bm25 against FTS5's own bm25(fts), bit for bit, on every matching
// row: for words in one column or several, phrases and implicit ANDs; for
// row lengths looked up one by one and read all at once; on a first search
// and on the next one that reuses the kept row lengths; after
// commits that change row lengths on this connection and on another; and
// inside a write transaction whose changes are not committed yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "wiki_engine/sqlite/connection.h"

namespace wiki {
namespace {

class SearchRank : public testing::BlockFixture {
 protected:
  // Each matching row where the two ranks differ, as "rowid: bm25 vs
  // wiki_bm25"; the number of matching rows in `rows`.
  static std::vector<std::string> differences(Connection& conn, const std::string& match,
                                              int* rows) {
    auto stmt = conn.prepare(
        "SELECT rowid, bm25(fts), wiki_bm25(fts) FROM fts WHERE fts MATCH ? ORDER BY rowid");
    EXPECT_TRUE(stmt.ok()) << stmt.error().display();
    std::vector<std::string> out;
    *rows = 0;
    if (!stmt.ok()) return {"unprepared"};
    EXPECT_TRUE(stmt->bind(1, match).ok());
    while (true) {
      auto has_row = stmt->step();
      EXPECT_TRUE(has_row.ok()) << has_row.error().display();
      if (!has_row.ok() || !*has_row) break;
      ++*rows;
      const Row row = stmt->row();
      const double plain = *row.real(1);
      const double kept = *row.real(2);
      if (plain != kept) {
        out.push_back(std::to_string(*row.int64(0)) + ": " + std::to_string(plain) + " vs " +
                      std::to_string(kept));
      }
    }
    return out;
  }

  void expect_same_ranks(Connection& conn, const std::string& when) {
    // A rare word first: its rows are looked up one by one; a common word
    // then reads every row's length in one pass.
    for (const char* match :
         {"\"epsilon\"", "\"alpha\"", "\"beta\"", "\"topic\"", "\"alpha\" \"beta\"",
          "\"alpha beta\"", "\"tagged\"", "\"gamma\" OR \"alpha\""}) {
      int rows = 0;
      EXPECT_EQ(differences(conn, match, &rows), std::vector<std::string>())
          << when << " " << match;
      EXPECT_GT(rows, 0) << when << " " << match;
    }
  }

  void wiki_pages() {
    page("pages/Topic one.md",
         "# Topic one\n\nalpha beta alpha\n\nalpha beta gamma delta epsilon zeta eta\n\n"
         "beta #tagged\n\n- alpha\n  - gamma alpha beta beta\n");
    page("concepts/Alpha topic.md", "plain words only\n\nbeta\n\ngamma #tagged #alpha\n");
    page("sources/Topic three.md", "alpha\n\nalpha alpha alpha alpha alpha alpha beta\n");
  }
};

TEST_F(SearchRank, EqualsBm25BeforeAndAfterChanges) {
  wiki_pages();
  auto conn = index().connection();
  ASSERT_TRUE(conn.ok());
  expect_same_ranks(conn->get(), "first search");
  expect_same_ranks(conn->get(), "lengths kept");
  // Another connection commits longer and shorter rows.
  page("pages/Topic one.md",
       "# Topic one\n\nalpha beta alpha one two three four five six\n\nalpha epsilon\n\n"
       "beta #tagged\n\n- alpha\n  - gamma alpha beta beta\n");
  expect_same_ranks(conn->get(), "after another connection's commit");
  // This connection commits, then changes rows inside an open transaction.
  ASSERT_TRUE(conn->get()
                  .exec("UPDATE blocks SET content = content || ' more words here' "
                        "WHERE content LIKE 'alpha%'")
                  .ok());
  expect_same_ranks(conn->get(), "after this connection's commit");
  ASSERT_TRUE(conn->get().exec("BEGIN IMMEDIATE").ok());
  ASSERT_TRUE(conn->get()
                  .exec("UPDATE blocks SET content = 'alpha epsilon' WHERE content LIKE '%more%'")
                  .ok());
  expect_same_ranks(conn->get(), "inside a write transaction");
  ASSERT_TRUE(conn->get().exec("ROLLBACK").ok());
  expect_same_ranks(conn->get(), "after the rollback");
}

}  // namespace
}  // namespace wiki
