// What the ingest planner shows the model: the word tokens that score
// similar blocks, the quotas of page summaries, the candidate order and
// cuts, the tag order, and the prompt written from them.
#include "assist/ingest_context.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <string>
#include <vector>

#include "support/index_fixture.h"

namespace wiki {
namespace {

using Tokens = std::set<std::string>;

// The limit aside, the cases fix what a token is. An underscore splits Data_base into data and
// base. ASCII letters are lowered and others keep their case, so ÉCOLE becomes École, the same
// token as the second word. The results fit a minimum length of three counted in bytes: ab falls
// away, while Ωμ, two letters in four bytes, stays.
TEST(CollectWordTokens, WordsStopWordsAndTheLimit) {
  struct Case {
    std::string text;
    size_t limit;
    Tokens tokens;
  };
  // Three hundred equal words use up the limit of 250 before beta is reached. The limit thus
  // counts words as they are read, not distinct tokens; counted the other way, beta would be in
  // the result too.
  std::string repeated;
  for (int i = 0; i < 300; ++i) repeated += "alpha ";
  const Case cases[] = {
      {"The THE the and Wiki page api", 250, {"api"}},
      {"ab a, to... of! Source document IMPORTED", 250, {}},
      {"Data_base naïve 東京 ab Ωμ 42x 123",
       250,
       {"base", "data", "naïve", "東京", "Ωμ", "42x", "123"}},
      {"ÉCOLE École", 250, {"École"}},
      {repeated + "beta", 250, {"alpha"}},
      {"one two three four", 2, {"one", "two"}},
      {"", 250, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collect_word_tokens(c.text, c.limit), c.tokens) << c.text;
  }
}

// Puts rows straight into the index, with no page file or parser between, so that a test picks
// kinds, times and tag uses itself. The helpers paste their arguments between SQL quotes, so an
// id, title or content must hold no single quote.
class IngestContextTest : public testing::IndexFixture {
 protected:
  // An empty kind is stored as SQL NULL, not as an empty string.
  void page(const std::string& id, const std::string& kind, const std::string& title = "T") {
    exec(fmt::format(
        "INSERT INTO pages (id, title, kind, mtime_ns, size_bytes, content_hash, indexed_at) "
        "VALUES ('{}', '{}', {}, 0, 0, 'h', 0)",
        id, title, kind.empty() ? "NULL" : "'" + kind + "'"));
  }
  // A test sets updated_at because it orders equal scores within one page; created_at stays 0.
  void block(const std::string& id, const std::string& page_id, const std::string& content,
             int updated_at) {
    exec(fmt::format(
        "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at, "
        "updated_at) VALUES ('{}', '{}', 0, 0, 'paragraph', '{}', 1, 0, {})",
        id, page_id, content, updated_at));
  }
  // A tag use is a refs row of kind 'tag': target holds the bare name, raw_text the name with its
  // '#'.
  void tag(const std::string& block_id, const std::string& target) {
    exec(
        fmt::format("INSERT INTO refs (src_block, target, kind, raw_text, src_offset) "
                    "VALUES ('{}', '{}', 'tag', '#{}', 0)",
                    block_id, target, target));
  }
  // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. After a
  // failure the test goes on with an empty context.
  IngestContext gather(const std::string& source, const std::string& text) {
    auto context = gather_ingest_context(index(), source, text);
    EXPECT_TRUE(context.ok()) << context.error().display();
    return context.ok() ? std::move(context).value() : IngestContext{};
  }
};

TEST_F(IngestContextTest, PageSummariesKeepTheirQuotasInIdOrderWithoutTheSourcePage) {
  for (int i = 0; i < 40; ++i) page(fmt::format("concepts/c{:02}.md", i), "concept");
  for (int i = 0; i < 25; ++i) page(fmt::format("sources/s{:02}.md", i), "source");
  page("pages/p.md", "page");
  page("loose.md", "");
  // The source page is itself a concept, so its absence shows: of the other 39 the first thirty
  // stay, c01 to c30. Were it dropped only after the cut, 29 would remain.
  IngestContext context = gather("concepts/c00.md", "");
  ASSERT_EQ(context.concept_pages.size(), 30u);
  EXPECT_EQ(context.concept_pages.front().id, "concepts/c01.md");
  EXPECT_EQ(context.concept_pages.back().id, "concepts/c30.md");
  // Sources are cut by a quota of their own: of 25 the first 20 by id stay.
  ASSERT_EQ(context.source_pages.size(), 20u);
  EXPECT_EQ(context.source_pages.front().id, "sources/s00.md");
  EXPECT_EQ(context.source_pages.back().id, "sources/s19.md");
  EXPECT_EQ(context.source_pages.front().kind, "source");
}

TEST_F(IngestContextTest, CandidatesAreScoredSortedAndCut) {
  page("raw/in.md", "raw");
  page("concepts/b.md", "concept", "Beta");
  page("concepts/a.md", "concept", "Alpha");
  page("sources/s.md", "source", "Src");
  page("daily/d.md", "daily", "Day");
  // The imported page's own block never counts, nor do blocks of other kinds.
  block("b-self", "raw/in.md", "kiwi mango papaya", 9);
  block("b-day", "daily/d.md", "kiwi mango papaya", 9);
  // Scores: b-three 3, then the 2s by page id (a before b), equal ones of
  // one page newest first; b-none shares nothing.
  block("b-two-b", "concepts/b.md", "kiwi mango", 5);
  // Three shared words put this block first although its page id sorts after both concept pages
  // and its time is older than theirs of score 2: score is compared before either.
  block("b-three", "sources/s.md", "kiwi mango papaya", 1);
  // This block and the next score 2 whatever their word order, case or punctuation, and time 3
  // goes before time 2. At time 5 b-two-b is newer than both, yet it follows them because the page
  // id is compared before the time.
  block("b-two-a-old", "concepts/a.md", "mango kiwi", 2);
  block("b-two-a-new", "concepts/a.md", "Kiwi, MANGO!", 3);
  block("b-none", "concepts/a.md", "unrelated words only", 4);
  std::string long_content(600, 'x');
  // The leading spaces are trimmed before the cut: "papaya " takes 7 characters, 493 x's fill the
  // excerpt up to 500, and the marker is added on top.
  block("b-long", "concepts/b.md", "  papaya " + long_content, 0);

  // Stop words fall away and leave kiwi, mango and papaya, so 3 is the highest score here.
  IngestContext context = gather("raw/in.md", "Kiwi and mango and papaya, the wiki page.");
  std::vector<std::string> order;
  for (const IngestCandidate& c : context.similar_candidates) {
    order.push_back(fmt::format("{}:{}", c.block_id, c.score));
  }
  // A block with score 0 is left out, not listed last.
  EXPECT_EQ(order, (std::vector<std::string>{"b-three:3", "b-two-a-new:2", "b-two-a-old:2",
                                             "b-two-b:2", "b-long:1"}));
  const IngestCandidate& first = context.similar_candidates.front();
  EXPECT_EQ(first.page_id, "sources/s.md");
  EXPECT_EQ(first.title, "Src");
  EXPECT_EQ(first.page_kind, "source");
  const IngestCandidate& cut = context.similar_candidates.back();
  EXPECT_EQ(cut.excerpt, "papaya " + std::string(493, 'x') + "\n\n[truncated]");
}

TEST_F(IngestContextTest, TwelveCandidatesAtMostAndNoQueryForAnEmptyTokenSet) {
  page("concepts/a.md", "concept");
  // Each block shares the one token, so all 15 qualify and only the cut brings the list to 12.
  for (int i = 0; i < 15; ++i) block(fmt::format("b-{:02}", i), "concepts/a.md", "walrus", i);
  EXPECT_EQ(gather("x.md", "walrus").similar_candidates.size(), 12u);
  // Only stop words and short words: no candidates even though "the" is
  // in every title.
  EXPECT_TRUE(gather("x.md", "The and of a wiki").similar_candidates.empty());
}

TEST_F(IngestContextTest, TopTagsByUsageThenName) {
  page("pages/p.md", "page");
  // Eleven blocks give each tag use a block of its own: zeta 3, alpha 3, most 5. Since zeta is
  // inserted before alpha, the tie shows that names decide, not insertion order.
  for (int i = 0; i < 11; ++i) block(fmt::format("b-{}", i), "pages/p.md", "x", 0);
  for (int i = 0; i < 3; ++i) tag(fmt::format("b-{}", i), "zeta");
  for (int i = 3; i < 6; ++i) tag(fmt::format("b-{}", i), "alpha");
  for (int i = 6; i < 11; ++i) tag(fmt::format("b-{}", i), "most");
  auto tags = top_tags(index(), 50);
  ASSERT_TRUE(tags.ok()) << tags.error().display();
  EXPECT_EQ(*tags, (std::vector<std::string>{"most", "alpha", "zeta"}));
  // The limit cuts after sorting: 1 leaves the most used tag, though its rows were inserted last.
  auto one = top_tags(index(), 1);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(*one, std::vector<std::string>{"most"});
  EXPECT_EQ(gather("x.md", "").tags, (std::vector<std::string>{"most", "alpha", "zeta"}));
}

TEST_F(IngestContextTest, AnUnreadableCandidateRowFailsTheContext) {
  page("concepts/a.md", "concept");
  // SQLite keeps a blob literal as a blob even in a text column, so this content cannot be read as
  // text. The row must fail the whole call; skipping it would pass off a shorter candidate list as
  // complete.
  exec(
      "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at, "
      "updated_at) VALUES ('b-x', 'concepts/a.md', 0, 0, 'paragraph', x'ff00', 1, 0, 0)");
  auto context = gather_ingest_context(index(), "x.md", "walrus");
  ASSERT_FALSE(context.ok());
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(context.error().display().rfind("sqlite error: ", 0), 0u) << context.error().display();
}

WikiWorkflowTask titled(const std::string& title) {
  WikiWorkflowTask task;
  task.title = title;
  return task;
}

TEST(RenderIngestContext, EmptyContextAndTheTemplateAroundIt) {
  const std::string prompt =
      render_ingest_context(titled("Ingest Notes"), "raw/n.md", "# Notes\nbody", std::nullopt, {});
  EXPECT_EQ(prompt.rfind("Create a structured Wiki ingest plan from the imported Markdown.\n\n"
                         "Requirements:\n",
                         0),
            0u);
  EXPECT_NE(prompt.find("- If a new concept clearly matches an existing concept, set action to "
                        "\"link_existing\" and existing_page to that page.\n"),
            std::string::npos);
  EXPECT_NE(prompt.find("- Every claim should include a source_locator such as \"line 12\", "
                        "\"section 2\", or \"imported document\".\n"),
            std::string::npos);
  EXPECT_NE(prompt.find("      \"existing_page\": \"concepts/existing-page.md or null\"\n    }\n"
                        "  ]\n}\n\nTask title: Ingest Notes\nSource page: raw/n.md\n"
                        "User instructions: \n\nExisting Wiki context:\n"),
            std::string::npos);
  // Each empty list still prints its heading with "- none", and the Markdown ends the prompt with
  // no newline added.
  const std::string tail =
      "Existing Wiki context:\n"
      "Existing concept pages:\n- none\n\n"
      "Existing source pages:\n- none\n\n"
      "Known tags:\n- none\n\n"
      "Similar candidates from current index:\n- none\n\n"
      "Imported Markdown:\n# Notes\nbody";
  // Guards the subtraction below: with a prompt shorter than the tail, the unsigned difference
  // would wrap round and substr would throw.
  ASSERT_GE(prompt.size(), tail.size());
  EXPECT_EQ(prompt.substr(prompt.size() - tail.size()), tail);
  // The marker the fallback provider looks for occurs only before the text.
  EXPECT_EQ(prompt.find("Imported Markdown:"),
            prompt.size() - tail.size() + tail.find("Imported Markdown:"));
}

TEST(RenderIngestContext, ContextLinesAndCuts) {
  IngestContext context;
  // The line break in the summary must come out as a space, since each page takes one line. "one
  // two " is 8 characters, so 272 c's reach the cut at 280; source summaries are cut at 220.
  PageSummary concept_page{"concepts/a.md", "Alpha", "concept", "one\ntwo " + std::string(700, 'c'),
                           std::nullopt};
  PageSummary source_page{"sources/s.md", "Src", "source", std::string(700, 's'), std::nullopt};
  context.concept_pages = {concept_page};
  context.source_pages = {source_page};
  context.tags = {"ml", "ai"};
  // The fields are set by position: page id, title, page kind, block id, excerpt, score. The
  // printed line has another order.
  context.similar_candidates = {{"concepts/a.md", "Alpha", "concept", "b-1", "x\ny", 2}};
  // One character over the limit of 36000, the shortest text that is cut.
  std::string markdown(36001, 'm');
  const std::string prompt =
      render_ingest_context(titled("T"), "raw/n.md", markdown, std::string("be brief"), context);
  EXPECT_NE(prompt.find("User instructions: be brief\n"), std::string::npos);
  // The two spaces before the marker are its own line breaks, flattened like those of the summary.
  EXPECT_NE(prompt.find("Existing concept pages:\n- concepts/a.md | kind=concept | title=Alpha | "
                        "summary=one two " +
                        std::string(272, 'c') + "  [truncated]\n\n"),
            std::string::npos);
  EXPECT_NE(prompt.find("Existing source pages:\n- sources/s.md | kind=source | title=Src | "
                        "summary=" +
                        std::string(220, 's') + "  [truncated]\n\n"),
            std::string::npos);
  // Tags are printed in the order given; sorting them is left to the query that gathers them.
  EXPECT_NE(prompt.find("Known tags:\n- ml, ai\n\n"), std::string::npos);
  EXPECT_NE(prompt.find("Similar candidates from current index:\n- score=2 | concepts/a.md | "
                        "kind=concept | block=b-1 | title=Alpha | excerpt=x y\n\n"),
            std::string::npos);
  // The marker is 13 characters long, two line breaks and 11 more. Here the breaks stay, because
  // the Markdown is not flattened to one line.
  EXPECT_EQ(prompt.substr(prompt.size() - 36000 - 13), std::string(36000, 'm') + "\n\n[truncated]");
}

}  // namespace
}  // namespace wiki
