// The full-text index built beside a bulk load: written into the wiki's
// `fts`, it answers every query as an index built from the content table
// does; a build that fails writes nothing; a table of another form is not
// built at all.
#include "indexer/fts_build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexer/ingest.h"
#include "store/fts_rows.h"
#include "support/index_fixture.h"
#include "wiki_engine/sqlite/transaction.h"

namespace wiki {
namespace {

using testing::IndexFixture;

// What a reader of the full-text table gets: matches, ranking, snippets
// and highlights.
std::string search_sql(const std::string& query) {
  return "SELECT block_id, page_id, printf('%.6f', bm25(fts)), "
         "snippet(fts, 2, '[', ']', '...', 6), highlight(fts, 3, '<', '>'), "
         "highlight(fts, 4, '<', '>') FROM fts WHERE fts MATCH '" +
         query + "' ORDER BY bm25(fts), block_id";
}

constexpr const char* kQueries[] = {"alpha",
                                    "runs",
                                    "page_title:beta",
                                    "tags:t1",
                                    "tags:t1 AND alpha",
                                    "gam*",
                                    "NEAR(alpha gamma, 3)"};

class FtsBuildTest : public IndexFixture {
 protected:
  void SetUp() override {
    IndexFixture::SetUp();
    write("pages/a.md", "# Alpha beta\n\nalpha running gamma #t1\n\n- alpha item #t1 #t2\n");
    write("pages/b.md", "# Beta page\n\ngamma rays and runs ^b-b000001\n\n> ((b-b000001)) alpha\n");
    write("concepts/c.md", "plain gamma text\n");
    for (const char* page : {"pages/a.md", "pages/b.md", "concepts/c.md"}) {
      ASSERT_TRUE(upsert_page(index(), path(page)).ok()) << page;
    }
    for (const char* query : kQueries) answers_.push_back(rows(search_sql(query)));
  }

  // Every query answers as before, and the index agrees with its content.
  void expect_answers_kept() {
    for (size_t i = 0; i < std::size(kQueries); ++i) {
      EXPECT_FALSE(answers_[i].empty()) << kQueries[i];
      EXPECT_EQ(rows(search_sql(kQueries[i])), answers_[i]) << kQueries[i];
    }
    exec("INSERT INTO fts (fts) VALUES ('integrity-check')");
  }

  // Rows of consecutive rowids and one title go over as one page, as a
  // load hands them.
  static void hand_over_as_pages(FtsBuild& build,
                                 const std::vector<std::vector<std::string>>& texts) {
    for (size_t i = 0; i < texts.size();) {
      const int64_t first = std::stoll(texts[i][0]);
      std::vector<std::string> contents, tags;
      size_t j = i;
      for (; j < texts.size() && texts[j][2] == texts[i][2] &&
             std::stoll(texts[j][0]) == first + static_cast<int64_t>(j - i);
           ++j) {
        contents.push_back(texts[j][1]);
        tags.push_back(texts[j][3]);
      }
      build.add_page(first, texts[i][2], std::move(contents), std::move(tags));
      i = j;
    }
  }

  // Empties the wiki's index as a bulk load does, hands the build every row
  // of the content table (`twice` repeats the first), and writes the result.
  WikiResult<bool> build_over_emptied_index(bool twice = false) {
    auto conn = index().connection();
    if (!conn.ok()) return failure(conn.error());
    WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn->get()));
    std::vector<std::vector<std::string>> texts =
        rows("SELECT block_rowid, content, page_title, tags FROM fts_source ORDER BY block_rowid");
    WIKI_TRY(drop_fts_triggers(conn->get()));
    WIKI_TRY(empty_fts(conn->get()));
    // The labels went with the emptying; they are the build's input here.
    WIKI_TRY(conn->get().exec(
        "INSERT INTO fts_labels SELECT b.rowid, p.title, (SELECT IFNULL(GROUP_CONCAT(target, "
        "' '), '') FROM refs WHERE src_block = b.id AND kind = 'tag') FROM blocks b "
        "JOIN pages p ON p.id = b.page_id"));
    auto build = FtsBuild::start(conn->get());
    if (!build) return failure(WikiError::other("no build"));
    if (twice) build->add_page(std::stoll(texts[0][0]), texts[0][2], {texts[0][1]}, {texts[0][3]});
    hand_over_as_pages(*build, texts);
    WIKI_ASSIGN_OR_RETURN(bool built, build->finish_into(conn->get()));
    if (!built) WIKI_TRY(build_fts(conn->get()));
    WIKI_TRY(create_fts_triggers(conn->get()));
    WIKI_TRY(tx.commit());
    return built;
  }

  std::vector<std::vector<std::vector<std::string>>> answers_;
};

TEST_F(FtsBuildTest, TheBuiltIndexAnswersAsTheContentTableDoes) {
  auto built = build_over_emptied_index();
  ASSERT_TRUE(built.ok()) << built.error().display();
  EXPECT_TRUE(*built);
  expect_answers_kept();
  // The triggers keep the copied index up to date, as any other.
  ASSERT_TRUE(upsert_page(index(), write("pages/a.md", "# Alpha beta\n\ndelta only\n")).ok());
  EXPECT_EQ(value("SELECT COUNT(*) FROM fts WHERE fts MATCH 'delta'"), "1");
  EXPECT_EQ(value("SELECT COUNT(*) FROM fts WHERE fts MATCH 'tags:t2'"), "0");
  exec("INSERT INTO fts (fts) VALUES ('integrity-check')");
}

TEST_F(FtsBuildTest, AFailedBuildWritesNothingAndTheIndexIsBuiltFromItsContent) {
  // A rowid given twice fails the build's own table.
  auto built = build_over_emptied_index(/*twice=*/true);
  ASSERT_TRUE(built.ok()) << built.error().display();
  EXPECT_FALSE(*built);
  expect_answers_kept();
}

TEST_F(FtsBuildTest, ATableOfAnotherFormIsNotBuilt) {
  exec("DROP TABLE fts; CREATE VIRTUAL TABLE fts USING fts5(content)");
  auto conn = index().connection();
  ASSERT_TRUE(conn.ok());
  EXPECT_EQ(FtsBuild::start(conn->get()), nullptr);
}

TEST_F(FtsBuildTest, ABuildLeftUnfinishedEndsWithItsLoad) {
  auto conn = index().connection();
  ASSERT_TRUE(conn.ok());
  auto build = FtsBuild::start(conn->get());
  ASSERT_NE(build, nullptr);
  build->add_page(1, "title", {"text"}, {""});
  build->close();
  build.reset();  // joins; nothing of the wiki was written
  EXPECT_EQ(value("SELECT COUNT(*) FROM fts WHERE fts MATCH 'alpha'"), "4");
}

}  // namespace
}  // namespace wiki
