// Backlinks: which stored references point at a target, and what each
// entry carries.
#include "wiki_engine/query/backlinks.h"
#include "indexer/target_suffix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "support/index_fixture.h"

namespace wiki {
namespace {

using testing::TestWiki;

// The raw texts of the entries, in order.
std::vector<std::string> raws(const std::vector<Backlink>& links) {
  // Keeps the order of the entries, since the expected lists below check order as well as content.
  std::vector<std::string> out;
  for (const Backlink& link : links) out.push_back(link.raw_text);
  return out;
}

// Writes straight to the refs table, so a target can be stored that no page text would have to
// produce. The source block is fixed as b-src, so the caller adds a page with that block first.
// The arguments go between single quotes as they are and must not contain one.
void insert_ref(const TestWiki& wiki, const std::string& target, const std::string& raw,
                const std::string& kind = "page_link") {
  wiki.exec(
      "INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) "
      "VALUES ('b-src', '" +
      target + "', '" + kind + "', '" + raw + "', 0, 0)");
}

TEST(Backlinks, MatchTheTargetExactlyOrAfterAHash) {
  TestWiki wiki;
  wiki.add_page("p.md", {"b-src"});
  // The "bait" rows would match if the target were used as a LIKE pattern: in "100%_done" the "%"
  // could stand for "x" and the "_" for "y", which gives 100xydone. The row "xb-aaaaaaaa" ends in
  // the id but has no hash before it, so it must never be listed.
  const std::pair<const char*, const char*> stored[] = {
      {"b-aaaaaaaa", "block ref"},
      {"pages/t.md#b-aaaaaaaa", "link into block"},
      {"B-AAAAAAAA", "exact in other case"},
      {"t#B-AAAAAAAA", "suffix in other case"},
      {"100%_done", "percent page"},
      {"100xydone", "wildcard bait"},
      {"x#100%_done", "percent suffix"},
      {"x#100abdone", "suffix wildcard bait"},
      {"", "empty target"},
      {"ends#", "hash at the end"},
      {"a#b#c", "two hashes"},
      {"b#c", "one hash"},
      {"xb-aaaaaaaa", "no hash before"},
  };
  for (const auto& [target, raw] : stored) insert_ref(wiki, target, raw);

  struct Case {
    std::string target;
    std::vector<std::string> listed;
  };
  // The suffix may itself contain a hash. For "b#c" the stored "a#b#c" matches because it ends in
  // "#b#c", and "b#c" matches by equality. The empty target finds the empty row and the one that
  // ends in a hash. All rows have offset 0, and the lists follow the order of insertion.
  const Case cases[] = {
      // Exact equality keeps letter case; the suffix test does not.
      {"b-aaaaaaaa", {"block ref", "link into block", "suffix in other case"}},
      {"B-AAAAAAAA", {"link into block", "exact in other case", "suffix in other case"}},
      // "%" and "_" match only themselves.
      {"100%_done", {"percent page", "percent suffix"}},
      {"100__done", {}},
      {"", {"empty target", "hash at the end"}},
      {"c", {"two hashes", "one hash"}},
      {"b#c", {"two hashes", "one hash"}},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto links = list_backlinks(wiki.index(), c.target);
    ASSERT_TRUE(links.ok()) << links.error().display();
    EXPECT_EQ(raws(*links), c.listed);
  }
}

class BacklinksOfPages : public testing::BlockFixture {};

TEST_F(BacklinksOfPages, ListEveryReferenceWithItsBlockRowAlone) {
  page("pages/target.md", "# Target ^b-tttttttt\n\nbody ^b-aaaaaaaa\n");
  page("pages/src.md",
       "---\ntitle: Source\n---\n\nstatus:: draft\nTwice ((b-aaaaaaaa)) and "
       "[[target#^b-aaaaaaaa]] ^b-ssssssss\n");
  // Gives the source block a metadata row. Together with its status property and its two
  // references, this makes the empty fields checked below mean "not loaded" and not "nothing
  // there".
  exec(
      "INSERT INTO block_meta (block_id, source, verification, created_at) "
      "VALUES ('b-ssssssss', 'user_created', 'approved', 1)");
  auto links = list_backlinks(index(), "b-aaaaaaaa");
  ASSERT_TRUE(links.ok()) << links.error().display();
  ASSERT_EQ(links->size(), 2u) << "one entry per reference, two in one block";
  EXPECT_EQ(raws(*links), (std::vector<std::string>{"((b-aaaaaaaa))", "[[target#^b-aaaaaaaa]]"}));
  for (const Backlink& link : *links) {
    // The second reference is written as a page link, but it points at a block id and so counts as
    // a block reference.
    EXPECT_EQ(link.kind, RefKind::BlockRef);
    EXPECT_EQ(link.page_title, "Source");
    EXPECT_EQ(link.src_block.id, "b-ssssssss");
    EXPECT_EQ(link.src_block.page_id, "pages/src.md");
    EXPECT_TRUE(link.src_block.properties.empty());
    EXPECT_TRUE(link.src_block.refs.empty());
    EXPECT_TRUE(link.src_block.children.empty());
    EXPECT_FALSE(link.src_block.meta);
  }

  page("pages/other.md", "See [[pages/target]] ^b-oooooooo\n");
  // The page is asked for by its path with ".md", although the link was written without it. The
  // earlier link into a block of this page is not among the results.
  auto by_page = list_backlinks(index(), "pages/target.md");
  ASSERT_TRUE(by_page.ok());
  EXPECT_EQ(raws(*by_page), (std::vector<std::string>{"[[pages/target]]"}));
  EXPECT_EQ(by_page->at(0).kind, RefKind::PageLink);
}

TEST(Backlinks, AnUnknownKindTextReadsAsABlockReference) {
  TestWiki wiki;
  wiki.add_page("p.md", {"b-src"});
  // The kind is stored as free text, so a value that the reader doesn't know can occur. It must
  // fall back to BlockRef and not fail the list.
  insert_ref(wiki, "t", "odd", "wikilink");
  auto links = list_backlinks(wiki.index(), "t");
  ASSERT_TRUE(links.ok());
  ASSERT_EQ(links->size(), 1u);
  EXPECT_EQ(links->at(0).kind, RefKind::BlockRef);
}

TEST(Backlinks, AnEmptyWikiHasNone) {
  TestWiki wiki;
  auto links = list_backlinks(wiki.index(), "anything");
  ASSERT_TRUE(links.ok());
  EXPECT_TRUE(links->empty());
}

TEST(Backlinks, AnUnreadableRowFailsTheWholeList) {
  TestWiki wiki;
  wiki.add_page("p.md", {"b-src"});
  // A readable row comes first, so the test would notice a partial list being returned in place of
  // an error.
  insert_ref(wiki, "t", "first");
  wiki.add_page("q.md", {"b-bad"});
  wiki.exec(
      "INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) "
      "VALUES ('b-bad', 't', 'page_link', 'second', 0, 0)");
  // SQLite's type affinity keeps text that is no number as text, so the update goes through and
  // the trouble appears when the row is read as a block.
  wiki.exec("UPDATE blocks SET src_line = 'x' WHERE id = 'b-bad'");
  auto links = list_backlinks(wiki.index(), "t");
  ASSERT_FALSE(links.ok());
  EXPECT_EQ(links.error().kind, WikiErrorKind::Sql);
}

TEST(Backlinks, SuffixMatchesAreFoundThroughTheTailIndex) {
  TestWiki wiki;
  auto conn = wiki.index().connection();
  ASSERT_TRUE(conn.ok());
  // EXPLAIN QUERY PLAN returns SQLite's strategy without running the query. The readable
  // description is in column 3 of each row, and the loop below joins these into one text.
  auto plan = conn->get().prepare("EXPLAIN QUERY PLAN SELECT r.id FROM refs r WHERE " +
                                  target_or_suffix_condition());
  ASSERT_TRUE(plan.ok()) << plan.error().display();
  std::string details;
  while (*plan->step()) details += *plan->row().text(3) + "\n";
  EXPECT_NE(details.find("idx_refs_target_tail"), std::string::npos) << details;
  // SQLite writes SEARCH for an index lookup and SCAN for a walk over a whole table or index.
  // Finding the index name alone would not be enough, since another part of the condition could
  // still cause a scan.
  EXPECT_EQ(details.find("SCAN"), std::string::npos) << details;
}

}  // namespace
}  // namespace wiki
