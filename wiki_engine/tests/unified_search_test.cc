// The unified search: which pages and blocks one request finds, how its
// limit bounds both lists, and how the block hits are checked again
// against the filters that the full-text match does not apply.
#include "wiki_engine/query/unified_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "wiki_engine/records/search.h"

namespace wiki {
namespace {

// Keeps the result's order, so comparing these lists checks the ranking or sorting as well as
// which pages were found.
std::vector<std::string> page_ids(const UnifiedSearchResult& result) {
  std::vector<std::string> out;
  for (const Page& page : result.pages) out.push_back(page.id);
  return out;
}

std::vector<std::string> hit_contents(const UnifiedSearchResult& result) {
  std::vector<std::string> out;
  for (const SearchHit& hit : result.blocks) out.push_back(hit.block.content);
  return out;
}

// Runs queries against the fixture's index. Tests fill it either from Markdown with page(), which
// exercises parsing too, or with many_pages() when only the number of rows matters.
class UnifiedSearch : public testing::BlockFixture {
 protected:
  // A failed search is recorded as a test failure and gives an empty result, so the caller can go
  // on reading fields without touching a missing value. A case that expects nothing therefore
  // still fails on an error.
  UnifiedSearchResult search(const UnifiedSearchQuery& query) {
    auto result = search_unified(index(), query);
    EXPECT_TRUE(result.ok()) << result.error().display();
    return result.ok() ? *result : UnifiedSearchResult();
  }

  // `count` pages pages/pNNN.md, one block each holding `content`, inserted
  // straight into the index.
  void many_pages(int count, const std::string& content, const std::string& kind = "paragraph") {
    // The recursive query counts from 1 to `count`; its first row is unconditional, so `count`
    // must be at least 1. Padding to three digits makes id order equal to number order (p002
    // before p010) up to 999.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(count) +
         ")\n"
         "INSERT INTO pages (id, title, kind, mtime_ns, size_bytes, content_hash, indexed_at)\n"
         "SELECT printf('pages/p%03d.md', i), 'T', 'page', 0, 0, 'h', 0 FROM n");
    // Selects from all of pages, so pages already in the index get a block as well; call this
    // before adding others. Block ids take four characters from the page id, "001." for
    // pages/p001.md. updated_at is the rowid, which makes the block of the last inserted page the
    // newest. `kind` and `content` are pasted into the SQL as they are and must hold no single
    // quote.
    exec(
        "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, "
        "created_at, updated_at)\n"
        "SELECT 'b-' || substr(id, 8, 4), id, 0, 0, '" +
        kind + "', '" + content + "', 1, 0, rowid FROM pages");
  }
};

TEST_F(UnifiedSearch, LimitBoundsBothListsBetweenOneAnd300) {
  // More pages than the cap of 300, so even the largest request leaves entries over and has_more
  // holds in every case.
  many_pages(320, "p");
  struct Case {
    std::optional<uint32_t> limit;
    size_t want;
    std::optional<uint32_t> next;  // the limit a request for more asks for
  };
  // The next limit is the one in force plus 50, capped at 300: 0 is raised to 1 and offers 51, 280
  // offers 300 rather than 330. At 300 nothing larger can be asked for, so next_limit is empty
  // although has_more stays true.
  for (const Case& c : {Case{std::nullopt, 50, 100}, Case{0, 1, 51}, Case{1, 1, 51}, Case{7, 7, 57},
                        Case{250, 250, 300}, Case{280, 280, 300}, Case{300, 300, std::nullopt},
                        Case{1000, 300, std::nullopt}}) {
    // Every block's content and every page id holds "p", so both lists overflow with the text just
    // as they do without it.
    for (std::optional<std::string> fts :
         {std::optional<std::string>(), std::optional<std::string>("p")}) {
      const UnifiedSearchResult result = search({.fts = fts, .limit = c.limit});
      // 99999 and "-" only label an unset limit or text in failure messages.
      const std::string what = std::to_string(c.limit.value_or(99999)) + " " + fts.value_or("-");
      EXPECT_EQ(result.pages.size(), c.want) << what;
      EXPECT_EQ(result.blocks.size(), c.want) << what;
      EXPECT_EQ(result.limit, c.want) << what;
      EXPECT_TRUE(result.has_more) << what;
      EXPECT_EQ(result.next_limit, c.next) << what;
    }
  }
  // A search by filters lists 100 unless told otherwise.
  for (const UnifiedSearchQuery& filtered :
       {UnifiedSearchQuery{.kind = BlockKind::Paragraph}, UnifiedSearchQuery{.page_kind = "page"},
        UnifiedSearchQuery{.fts = "p", .kind = BlockKind::Paragraph}}) {
    // The third query also has a text, so a filter sets the default of 100 even where a text alone
    // would give 50. The next step is again 50 more.
    const UnifiedSearchResult result = search(filtered);
    EXPECT_EQ(result.blocks.size(), 100u);
    EXPECT_EQ(result.limit, 100u);
    EXPECT_EQ(result.next_limit, 150u);
  }
  // Without a text: the first pages by id, the newest blocks, unranked.
  const UnifiedSearchResult first = search({.limit = 2});
  EXPECT_EQ(page_ids(first), (std::vector<std::string>{"pages/p001.md", "pages/p002.md"}));
  ASSERT_EQ(first.blocks.size(), 2u);
  // The highest rowid went to p320, so its block has the latest updated_at and comes first, while
  // pages run upward from p001.
  EXPECT_EQ(first.blocks[0].block.page_id, "pages/p320.md");
  EXPECT_EQ(first.blocks[0].score, 0.0);
}

TEST_F(UnifiedSearch, HasMoreTellsWhetherAnEntryBeyondTheLimitMatched) {
  many_pages(6, "p");
  struct Case {
    UnifiedSearchQuery query;
    size_t pages;
    size_t blocks;
    bool has_more;
  };
  // With six matches, limits 6 and 5 give full lists both times; only has_more tells them apart,
  // so it can't be inferred from a list having reached its limit.
  const std::vector<Case> cases = {
      // Exactly the limit, then one more than it, by text and without.
      {{.fts = "p", .limit = 6}, 6, 6, false},
      {{.fts = "p", .limit = 5}, 5, 5, true},
      {{.limit = 6}, 6, 6, false},
      {{.limit = 5}, 5, 5, true},
      // One list alone past the limit is enough.
      {{.fts = "p", .limit = 6, .include_blocks = false}, 6, 0, false},
      {{.fts = "p", .limit = 5, .include_pages = false}, 0, 5, true},
      {{.kind = BlockKind::Paragraph, .limit = 5}, 0, 5, true},
      {{.kind = BlockKind::Paragraph, .limit = 6}, 0, 6, false},
      {{.fts = "absent", .limit = 1}, 0, 0, false},
  };
  for (const Case& c : cases) {
    const UnifiedSearchResult result = search(c.query);
    EXPECT_EQ(result.pages.size(), c.pages) << c.query.limit.value_or(0);
    EXPECT_EQ(result.blocks.size(), c.blocks) << c.query.limit.value_or(0);
    EXPECT_EQ(result.has_more, c.has_more)
        << c.query.fts.value_or("-") << " " << c.query.limit.value_or(0);
  }
}

TEST_F(UnifiedSearch, AFilterChoosesTheCandidatesBeforeTheLimitCutsThem) {
  // 100 short paragraphs outrank the five long code blocks that hold the
  // same word; the kind filter ranks among the code blocks alone, so every
  // one is found up to the limit, however many better paragraphs match.
  many_pages(100, "apple");
  // Added after many_pages(), which would otherwise give this page a paragraph of its own.
  exec(
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
      "VALUES ('pages/code.md', 'C', 0, 0, 'h', 0)");
  for (int i = 0; i < 5; ++i) {
    exec(
        "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at, "
        "updated_at) VALUES ('b-code000" +
        std::to_string(i) + "', 'pages/code.md', " + std::to_string(i) +
        ", 0, 'code', 'apple one two three four five six seven eight nine', 1, 0, 0)");
  }
  struct Case {
    uint32_t limit;
    size_t code_hits;
  };
  // Each expected count is the smaller of the limit and 5. Were the filter applied after the cut,
  // limit 10 would find no code block, since the hundred paragraphs rank ahead.
  for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{10, 5}, Case{25, 5}, Case{27, 5}}) {
    EXPECT_EQ(search({.fts = "apple", .kind = BlockKind::Code, .limit = c.limit}).blocks.size(),
              c.code_hits)
        << c.limit;
  }
}

TEST_F(UnifiedSearch, PagesMatchTitleIdOrFrontMatterIgnoringCase) {
  page("concepts/garden.md", "# The GARDEN\n\nsoil\n");
  page("pages/fm.md", "---\ncolor: Teal\n---\n\n# Paint\n\nwall\n");
  page("notes/loose.md", "# Misc\n\nloose\n");
  struct Case {
    const char* name;
    UnifiedSearchQuery query;
    std::vector<std::string> want;
  };
  // Expected lists are in id order. Kind, tag and property describe blocks, so setting one of them
  // empties the page list, while page_kind narrows it. The text is trimmed before matching, as "
  // Garden " shows.
  const std::vector<Case> cases = {
      {"title, lower case", {.fts = "garden"}, {"concepts/garden.md"}},
      {"title, as written", {.fts = " Garden "}, {"concepts/garden.md"}},
      {"title, upper case", {.fts = "GARDEN"}, {"concepts/garden.md"}},
      {"front matter value", {.fts = "teal"}, {"pages/fm.md"}},
      {"front matter key", {.fts = "color"}, {"pages/fm.md"}},
      {"id", {.fts = "loose"}, {"notes/loose.md"}},
      {"no front matter reads as null", {.fts = "null"}, {"concepts/garden.md", "notes/loose.md"}},
      {"no text: every page by id", {}, {"concepts/garden.md", "notes/loose.md", "pages/fm.md"}},
      {"page kind: a page without kind never comes", {.page_kind = "page"}, {"pages/fm.md"}},
      {"kind filter: no pages", {.kind = BlockKind::Paragraph}, {}},
      {"tag filter: no pages", {.tags = std::vector<std::string>{"x"}}, {}},
      {"property filter: no pages", {.property = PropertyFilter{"k", std::nullopt}}, {}},
      {"empty tag list is no filter",
       {.fts = "garden", .tags = std::vector<std::string>{}},
       {"concepts/garden.md"}},
      {"pages left out", {.fts = "garden", .include_pages = false}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(page_ids(search(c.query)), c.want) << c.name;
  EXPECT_TRUE(search({.fts = "garden", .include_blocks = false}).blocks.empty());
}

TEST_F(UnifiedSearch, BlockHitsAreCheckedAgainstEveryFilter) {
  // Two paragraphs differ only in number and in the case of their tag. The status line becomes a
  // property of the paragraph above it, across the blank line, which is why the property queries
  // can find "apple one".
  page("pages/a.md",
       "apple one #Project\n\nstatus:: open\n\napple two #project\n\n```\napple code\n```\n");
  // Has the same tag and word but no page kind, so page_kind must keep it out of the tag cases.
  page("notes/b.md", "apple loose #Project\n");
  struct Case {
    const char* name;
    UnifiedSearchQuery query;
    std::vector<std::string> want;
  };
  // "#Project" does not match "#project": tags are compared with their case, unlike the text. "one
  // apple" finds nothing although a block holds both words, because they stand there in the other
  // order.
  const std::vector<Case> cases = {
      {"kind", {.fts = "apple", .kind = BlockKind::Code}, {"apple code"}},
      {"page kind drops blocks of pages without a kind",
       {.fts = "apple loose", .page_kind = "page"},
       {}},
      {"tag given with its hash and spaces, with a text",
       {.fts = "apple", .tags = std::vector<std::string>{" #Project "}, .page_kind = "page"},
       {"apple one #Project"}},
      {"the same tag without a text",
       {.tags = std::vector<std::string>{"#Project"}, .page_kind = "page"},
       {"apple one #Project"}},
      {"property with a text",
       {.fts = "apple", .property = PropertyFilter{"status", "open"}},
       {"apple one #Project"}},
      {"property value compared exactly",
       {.fts = "apple", .property = PropertyFilter{"status", "Open"}},
       {}},
      {"the whole text must stand in the block", {.fts = "one apple"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(hit_contents(search(c.query)), c.want) << c.name;
}

TEST_F(UnifiedSearch, WordsNeverActAsFullTextOperators) {
  page("pages/ops.md", "cats or dogs here\n\ndogs only\n\ncats and more\n\nnear (x) a:b * \"q\"\n");
  struct Case {
    const char* fts;
    std::vector<std::string> want;
  };
  // Read as an operator, OR would also return "dogs only" and "cats and more"; as a plain word it
  // leaves just the block holding the whole phrase. A lone NEAR, a colon or an unclosed quote
  // would be malformed full-text syntax, yet here each is found as written.
  const std::vector<Case> cases = {
      {"cats OR dogs", {"cats or dogs here"}},
      {"cats AND", {"cats and more"}},
      {"NOT", {}},
      {"NEAR", {"near (x) a:b * \"q\""}},
      {"(x)", {"near (x) a:b * \"q\""}},
      {"a:b", {"near (x) a:b * \"q\""}},
      {"\"q", {"near (x) a:b * \"q\""}},
      // Symbols alone hold no term: nothing to match, and no error.
      {"*", {}},
      {"\"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(hit_contents(search({.fts = c.fts})), c.want) << c.fts;
}

TEST_F(UnifiedSearch, CaseIsIgnoredBeyondAscii) {
  // SQLite's built-in lower() and LIKE fold only ASCII letters, so these matches need Unicode
  // folding. Block text and page title are tested separately, and the page id holds neither word.
  page("pages/u.md", "# Ärger\n\nüber alles\n");
  EXPECT_EQ(hit_contents(search({.fts = "ÜBER"})), (std::vector<std::string>{"über alles"}));
  EXPECT_EQ(page_ids(search({.fts = "ärger"})), (std::vector<std::string>{"pages/u.md"}));
}

TEST_F(UnifiedSearch, TagsLoseSpacesAndLeadingHashes) {
  struct Case {
    const char* given;
    const char* want;
  };
  // Only the ends are touched: the case stays, unlike in normalize_tags, and a hash inside the tag
  // is kept. White space goes first, including the ideographic space, so that the hash behind it
  // counts as leading. A lone "#" gives an empty tag.
  for (const Case& c : {Case{"#Project", "Project"}, Case{" ##a ", "a"}, Case{"b#c", "b#c"},
                        Case{"#", ""}, Case{"\u3000#x", "x"}}) {
    EXPECT_EQ(normalized_tag(c.given), c.want) << c.given;
  }
}

}  // namespace
}  // namespace wiki
