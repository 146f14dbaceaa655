// Block search, unified search and the property query on real pages: what
// each finds, in which order, with which context, and where it stops.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/query/block_search.h"
#include "wiki_engine/query/property_query.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/query/unified_search.h"
#include "wiki_engine/records/block_json.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/util/debug_quote.h"

namespace wiki {
namespace {

// Keeps the order of the hits, so comparing its result with a wanted list checks the ranking or
// recency order as well as the set of blocks.
std::vector<std::string> contents(const std::vector<SearchHit>& hits) {
  std::vector<std::string> out;
  for (const SearchHit& hit : hits) out.push_back(hit.block.content);
  return out;
}

std::vector<std::string> contents(const std::vector<Block>& blocks) {
  std::vector<std::string> out;
  for (const Block& block : blocks) out.push_back(block.content);
  return out;
}

// The helpers below turn an error from a search into a failed expectation and go on with an empty
// result. A case that wants no hits therefore still fails when the search itself fails, and the
// loops over cases run on to the next one.
class Search : public testing::BlockFixture {
 protected:
  // Later rows count as more recently updated, so "newest first" is the
  // reverse of the order in which the pages were indexed.
  void order_updates_by_insertion() { exec("UPDATE blocks SET updated_at = rowid"); }

  // The error text is read only when the expectation fails, since a successful result has no error
  // to show.
  std::vector<SearchHit> blocks(const SearchQuery& query) {
    auto hits = search_blocks(index(), query);
    EXPECT_TRUE(hits.ok()) << hits.error().display();
    return hits.ok() ? *hits : std::vector<SearchHit>();
  }

  UnifiedSearchResult unified(const UnifiedSearchQuery& query) {
    auto result = search_unified(index(), query);
    EXPECT_TRUE(result.ok()) << result.error().display();
    return result.ok() ? *result : UnifiedSearchResult();
  }

  std::vector<Block> with_properties(const std::vector<PropertyFilter>& filters) {
    auto found = query_properties(index(), filters);
    EXPECT_TRUE(found.ok()) << found.error().display();
    return found.ok() ? *found : std::vector<Block>();
  }

  // Pages of every kind with tags, properties and a code block.
  void filter_wiki() {
    // A property line attaches to the paragraph before it and makes no block of its own, so this
    // page gives four blocks: two tagged ones, "status done" with two properties, and the code.
    // The contents name the property values so that a wanted list can be read without looking them
    // up.
    page("concepts/alpha.md",
         "both tags #alpha #beta\n\nonly alpha #alpha\n\nstatus done\n\nstatus:: done\n"
         "owner:: ann\n\n```\ncode alpha\n```\n");
    page("pages/plain.md", "status open\n\nstatus:: open\n\nupper Alpha #Alpha\n");
    page("notes/loose.md", "loose #alpha #beta\n\nstatus Done\n\nstatus:: Done\n");
    // This has to follow the last page, because it sets the times only of rows that exist already.
    // The eight blocks then rank from "status Done", the last one indexed, down to "both tags
    // #alpha #beta", the first.
    order_updates_by_insertion();
  }
};

TEST_F(Search, EmptyWikiFindsNothingAnywhere) {
  EXPECT_TRUE(blocks({}).empty());
  EXPECT_TRUE(blocks({.fts = "\"anything\""}).empty());
  const UnifiedSearchResult all = unified({});
  EXPECT_TRUE(all.pages.empty());
  EXPECT_TRUE(all.blocks.empty());
  // Unified search is given the bare word here, while block search above gets it as a quoted FTS5
  // phrase.
  EXPECT_TRUE(unified({.fts = "anything"}).blocks.empty());
  EXPECT_TRUE(with_properties({{"status", std::nullopt}}).empty());
  // PropertyQueryNeedsEveryFilter asks the same with blocks present, and an empty filter list
  // still finds nothing, unlike an empty SearchQuery, which lists all blocks.
  EXPECT_TRUE(with_properties({}).empty());
}

TEST_F(Search, FilterModeAppliesEveryFilterNewestFirst) {
  filter_wiki();
  struct Case {
    const char* name;
    SearchQuery query;
    std::vector<std::string> want;
  };
  // Each wanted list is in newest-first order, so a case fails on a wrong order too. Limit 2 takes
  // the eighth and seventh blocks indexed; limit 0 is a real limit giving no hits, unlike an unset
  // one. Designated initializers must follow the order in which SearchQuery declares its fields,
  // so a new case has to name tags before page_kind, kind or limit.
  const std::vector<Case> cases = {
      {"no field: every block",
       {},
       {"status Done", "loose #alpha #beta", "upper Alpha #Alpha", "status open", "code alpha",
        "status done", "only alpha #alpha", "both tags #alpha #beta"}},
      {"kind", {.kind = BlockKind::Code}, {"code alpha"}},
      {"page kind: pages without a kind never come",
       {.page_kind = "concept"},
       {"code alpha", "status done", "only alpha #alpha", "both tags #alpha #beta"}},
      {"page kind spelled otherwise", {.page_kind = "concepts"}, {}},
      {"property key, any value",
       {.property = PropertyFilter{"status", std::nullopt}},
       {"status Done", "status open", "status done"}},
      {"property key and exact value",
       {.property = PropertyFilter{"status", "done"}},
       {"status done"}},
      {"every tag must be present",
       {.tags = std::vector<std::string>{"alpha", "beta"}},
       {"loose #alpha #beta", "both tags #alpha #beta"}},
      {"a tag with its hash matches nothing", {.tags = std::vector<std::string>{"#alpha"}}, {}},
      {"tags are compared with their case",
       {.tags = std::vector<std::string>{"Alpha"}},
       {"upper Alpha #Alpha"}},
      {"an empty tag list filters nothing",
       {.tags = std::vector<std::string>{}, .kind = BlockKind::Code},
       {"code alpha"}},
      {"filters together",
       {.tags = std::vector<std::string>{"alpha"}, .page_kind = "concept"},
       {"only alpha #alpha", "both tags #alpha #beta"}},
      {"limit", {.limit = 2}, {"status Done", "loose #alpha #beta"}},
      {"limit 0", {.limit = 0}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<SearchHit> hits = blocks(c.query);
    EXPECT_EQ(contents(hits), c.want) << c.name;
    // Nothing is ranked without a full-text query, so the score must be exactly zero and needs no
    // tolerance.
    for (const SearchHit& hit : hits) EXPECT_EQ(hit.score, 0.0) << c.name;
  }
}

TEST_F(Search, AWidelyHeldTagIsListedNewestFirstAsASmallOneIs) {
  // Ten of the eleven blocks carry the tag: enough for limit 1 to walk the
  // blocks newest first, which here reads the whole wiki within its budget.
  std::string text = "> quoted #w\n\n";
  // Adds p0 to p8, which with the quote before them makes ten tagged blocks.
  for (int i = 0; i < 9; ++i) text += "p" + std::to_string(i) + " #w\n\n";
  // The untagged block comes last and so is the newest: a walk from the newest end meets it first
  // and must pass over it before it reaches p8.
  page("pages/wide.md", text + "untagged\n");
  order_updates_by_insertion();
  struct Case {
    SearchQuery query;
    std::vector<std::string> want;
  };
  // The quote is the oldest block, so finding it means passing the ten newer ones. The last two
  // cases match no block at all, and must end with an empty list instead of tagged blocks that
  // fail the other filter.
  const std::vector<Case> cases = {
      {{.tags = std::vector<std::string>{"w"}, .limit = 1}, {"p8 #w"}},
      {{.tags = std::vector<std::string>{"w"}, .limit = 2}, {"p8 #w", "p7 #w"}},
      {{.tags = std::vector<std::string>{"w"}, .kind = BlockKind::Quote, .limit = 1},
       {"quoted #w"}},
      {{.tags = std::vector<std::string>{"w"}, .kind = BlockKind::Code, .limit = 1}, {}},
      {{.tags = std::vector<std::string>{"w"},
        .property = PropertyFilter{"k", std::nullopt},
        .limit = 1},
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contents(blocks(c.query)), c.want)
        << c.query.limit.value_or(0) << " " << (c.query.kind ? to_text(*c.query.kind) : "-");
  }
}

TEST_F(Search, FullTextRanksBestFirstAndIgnoresTheFilters) {
  page("pages/rank.md",
       "apple\n\napple apple banana cherry date elderberry fig grape\n\nno fruit here #apple\n");
  page("pages/other.md", "banana only\n");
  // No block has the tag "nothing" and none is code, so either filter, if applied, would leave
  // this list empty.
  const std::vector<SearchHit> hits = blocks(
      {.fts = "\"apple\"", .tags = std::vector<std::string>{"nothing"}, .kind = BlockKind::Code});
  // The tag column counts too: a short tag column outranks a long text.
  ASSERT_EQ(contents(hits),
            (std::vector<std::string>{"apple", "no fruit here #apple",
                                      "apple apple banana cherry date elderberry fig grape"}));
  // FTS5's bm25 gives negative numbers with the best match lowest, so scores rise along the list.
  // Equal neighbours are allowed, as two rows may rank the same.
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_LT(hits[i].score, 0.0);
    if (i > 0) {
      EXPECT_LE(hits[i - 1].score, hits[i].score);
    }
  }
  // Three blocks match, so a single hit shows that the limit holds for full-text searches as well.
  EXPECT_EQ(blocks({.fts = "\"apple\"", .limit = 1}).size(), 1u);
  EXPECT_TRUE(blocks({.fts = "\"apple\"", .limit = 0}).empty());
}

TEST_F(Search, WordOfThePageTitleFindsEveryBlockOfThePage) {
  // The heading is a block itself and gives the page its title. The blocks "one" and "two" lack
  // the word and can be found only through that title, which makes three hits; the other page must
  // add none.
  page("pages/t.md", "# Zeppelin\n\none\n\ntwo\n");
  page("pages/u.md", "three\n");
  EXPECT_EQ(blocks({.fts = "\"zeppelin\""}).size(), 3u);
}

TEST_F(Search, MalformedFullTextQueryIsAnErrorNamingIt) {
  page("pages/a.md", "text\n");
  // In turn: a quote left open, an operator without its right side, a parenthesis left open, and a
  // column the table does not have.
  for (const char* fts : {"\"open", "a AND", "(b", "nocolumn:x"}) {
    // Calls search_blocks directly, because the blocks() helper would count the expected error as
    // a failure.
    auto hits = search_blocks(index(), {.fts = fts});
    ASSERT_FALSE(hits.ok()) << fts;
    EXPECT_EQ(hits.error().kind, WikiErrorKind::Sql);
    const std::string named = "sqlite error: full-text query " + quote_debug(fts) + ": ";
    // Position 0 from rfind means the message starts with this text. What follows the colon comes
    // from SQLite and is left unchecked, as its wording may differ between releases.
    EXPECT_EQ(hits.error().display().rfind(named, 0), 0u) << hits.error().display();
  }
}

TEST_F(Search, HitsCarryHeadingCountsAndReviewState) {
  page("pages/ctx.md",
       "# Intro\n\n- item [[Other]] [[Third]] #t\n  - first\n  - second\n  - third\n\n"
       "# Details\n\npara\n\nk:: v\n");
  // Only the three list children get a metadata row. The other blocks have none and must be
  // reported as "unreviewed".
  exec(
      "INSERT INTO block_meta (block_id, source, verification, created_at) "
      "SELECT id, 'user_created', CASE content WHEN 'first' THEN 'flagged' "
      "WHEN 'second' THEN 'approved' ELSE 'rejected' END, 0 FROM blocks "
      "WHERE content IN ('first', 'second', 'third')");
  struct Want {
    std::optional<std::string> heading;
    uint32_t props = 0;
    uint32_t refs = 0;
    std::string verification;
    bool risk = false;
  };
  // Keyed by content, so contents on this page must stay distinct. Intro and Details stand at
  // top-level positions 0 and 1; "first", "second" and "third" stand at 0, 1 and 2 under their
  // parent. "second" gets Intro because 0 is below 1, and "third" gets Details because 1 is below
  // 2. The three references of "item" are two page links and one tag. Of the review states,
  // "flagged" and "rejected" count as a risk.
  const std::map<std::string, Want> want = {
      {"Intro", {std::nullopt, 0, 0, "unreviewed", false}},
      // Blocks below a heading are its children, and positions count among
      // siblings: a first child stands before every heading of the page,
      // and a third child after the second top-level heading.
      {"item [[Other]] [[Third]] #t", {std::nullopt, 0, 3, "unreviewed", false}},
      {"first", {std::nullopt, 0, 0, "flagged", true}},
      {"second", {"Intro", 0, 0, "approved", false}},
      {"third", {"Details", 0, 0, "rejected", true}},
      {"Details", {"Intro", 0, 0, "unreviewed", false}},
      {"para", {std::nullopt, 1, 0, "unreviewed", false}},
  };
  // Update times are not set in this test, so hits are looked up by content and their order is not
  // checked.
  const std::vector<SearchHit> hits = blocks({});
  ASSERT_EQ(hits.size(), want.size());
  for (const SearchHit& hit : hits) {
    const Want& w = want.at(hit.block.content);
    EXPECT_EQ(hit.parent_heading, w.heading) << hit.block.content;
    EXPECT_EQ(hit.props_count, w.props) << hit.block.content;
    EXPECT_EQ(hit.refs_count, w.refs) << hit.block.content;
    EXPECT_EQ(hit.verification, w.verification) << hit.block.content;
    EXPECT_EQ(hit.review_risk, w.risk) << hit.block.content;
    EXPECT_EQ(hit.src_line, hit.block.src_line);
    EXPECT_EQ(hit.page_title, "Intro");
    EXPECT_EQ(hit.page_kind, "page");
    EXPECT_TRUE(hit.highlights.empty());
    // Even "para", whose props_count is 1, comes without its property list, and the blocks with a
    // metadata row come without meta. A hit carries the counts and the review state in its own
    // fields.
    EXPECT_TRUE(hit.block.properties.empty());
    EXPECT_FALSE(hit.block.meta);
  }
}

TEST_F(Search, PropertyQueryNeedsEveryFilter) {
  page("pages/p.md",
       "done and owned\n\nstatus:: done\nowner:: ann\n\ndone alone\n\nstatus:: done\n\n"
       "open owned\n\nstatus:: open\nowner:: bob\n\ncapital\n\nstatus:: Done\n\n"
       "- parent\n  - child\n");
  // Gives the list parent a property directly in the table. The insert names no columns, so it
  // depends on the table having exactly three, in the order block, key, value.
  exec("INSERT INTO properties SELECT id, 'status', 'later' FROM blocks WHERE content = 'parent'");
  order_updates_by_insertion();
  struct Case {
    const char* name;
    std::vector<PropertyFilter> filters;
    std::vector<std::string> want;
  };
  // Each block here holds one status, so asking for "done" and "open" together finds none: filters
  // narrow the result and are not alternatives.
  const std::vector<Case> cases = {
      {"key alone, newest first",
       {{"status", std::nullopt}},
       {"parent", "capital", "open owned", "done alone", "done and owned"}},
      {"key and exact value with a second key",
       {{"status", "done"}, {"owner", std::nullopt}},
       {"done and owned"}},
      {"one key, two values", {{"status", "done"}, {"status", "open"}}, {}},
      {"value compared with its case", {{"status", "Done"}}, {"capital"}},
      {"no such key", {{"nothing", std::nullopt}}, {}},
      {"no filter", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contents(with_properties(c.filters)), c.want) << c.name;
  }
  // Blocks come whole, but without their children.
  const std::vector<Block> parent = with_properties({{"status", "later"}});
  ASSERT_EQ(parent.size(), 1u);
  EXPECT_EQ(parent[0].properties,
            (std::vector<std::pair<std::string, std::string>>{{"status", "later"}}));
  // The page does have a block "child" under this one, so an empty list shows that children are
  // left out.
  EXPECT_TRUE(parent[0].children.empty());
}

TEST_F(Search, PropertyQueryLoadsEachBlockAsGetBlockDoes) {
  // The loads of the whole list must hand every property, reference and
  // metadata row to its own block, in get_block's order, and give no meta
  // to a block without a row.
  page("pages/a.md",
       "first [[B]] ((b-target01)) #alpha\n\nstatus:: done\nowner:: ann\nzeta:: z\n\n"
       "second #beta #alpha\n\nstatus:: open\n\n- parent [[C]]\n  - child\n\n"
       "  status:: nested\n");
  // "none here" has a property but no status, so it must stay out of the result, which keeps the
  // count at four.
  page("pages/b.md", "third ^b-target01\n\nstatus:: late\n\nnone here\n\nowner:: bob\n");
  // The two metadata rows differ in source, verification and time, so a row handed to the wrong
  // block shows up in the comparison below.
  exec(
      "INSERT INTO block_meta (block_id, source, verification, created_at) "
      "SELECT id, 'llm_generated', 'flagged', 1 FROM blocks WHERE content LIKE 'second%'");
  exec(
      "INSERT INTO block_meta (block_id, source, verification, created_at) "
      "SELECT id, 'user_created', 'approved', 2 FROM blocks WHERE content LIKE 'third%'");
  order_updates_by_insertion();
  const std::vector<Block> found = with_properties({{"status", std::nullopt}});
  // Must stop the test on a wrong count, since the checks at the end index positions 0 to 3.
  ASSERT_EQ(found.size(), 4u);
  for (const Block& block : found) {
    auto one = get_block(index(), block.id, false);
    ASSERT_TRUE(one.ok()) << one.error().display();
    // Comparing the JSON text covers all the fields block_to_value writes, and the order of the
    // lists among them, in a single check.
    EXPECT_EQ(to_json_text(block_to_value(block)), to_json_text(block_to_value(*one)))
        << block.content;
  }
  EXPECT_TRUE(found[0].meta.has_value());  // third
  EXPECT_FALSE(found[1].meta.has_value());
  EXPECT_EQ(found[2].refs.size(), 2u);        // second: two tags
  EXPECT_EQ(found[3].properties.size(), 3u);  // first
}

TEST_F(Search, PropertyQueryKeepsTheNewest200) {
  std::string text;
  // Each block has its own property line, so all 250 match and only the cap can shorten the
  // result.
  for (int i = 0; i < 250; ++i) text += "b" + std::to_string(i) + "\n\nk:: v\n\n";
  page("pages/many.md", text);
  order_updates_by_insertion();
  const std::vector<Block> found = with_properties({{"k", "v"}});
  // The newest 200 of b0 to b249 run from b249 down to b50, as 249 - 199 = 50. The size is
  // asserted first because front() and back() on an empty vector are undefined.
  ASSERT_EQ(found.size(), 200u);
  EXPECT_EQ(found.front().content, "b249");
  EXPECT_EQ(found.back().content, "b50");
}

}  // namespace
}  // namespace wiki
