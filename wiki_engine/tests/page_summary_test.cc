/*
 * Checks how summarize_page_for_llm joins two sources: the Page record passed in, which supplies
 * id, title and kind, and the indexed blocks, which supply the excerpt and the first heading's id.
 * Each test fills its own TestWiki with raw SQL rows, so no markdown is parsed, and then asks for
 * the summary through wiki.index().
 */
#include <gtest/gtest.h>

#include <string>

#include "support/index_fixture.h"
#include "wiki_engine/assist/text_helpers.h"

namespace wiki {
namespace {

using wiki::testing::TestWiki;

// notes/a.md titled Notes with the top-level blocks Alpha and `second`.
void seed(TestWiki& wiki, const std::string& second) {
  wiki.exec(
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
      "VALUES ('notes/a.md', 'Notes', 0, 0, 'h', 0)");
  // The value of second is pasted between single quotes in the SQL text, so it must not contain a
  // single quote itself.
  wiki.exec(
      "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at, "
      "updated_at) VALUES ('a', 'notes/a.md', 0, 0, 'paragraph', 'Alpha', 1, 0, 0), "
      "('b', 'notes/a.md', 1, 0, 'paragraph', '" +
      second + "', 3, 0, 0)");
}

Page page_named(std::string id, std::optional<PageKind> kind) {
  Page page;
  page.id = std::move(id);
  page.title = "Given title";
  page.kind = kind;
  return page;
}

TEST(SummarizePageForLlm, KindTextsWithPageForNone) {
  TestWiki wiki;
  const std::pair<std::optional<PageKind>, const char*> cases[] = {
      {std::nullopt, "page"},       {PageKind::Daily, "daily"}, {PageKind::Concept, "concept"},
      {PageKind::Source, "source"}, {PageKind::Page, "page"},   {PageKind::Raw, "raw"},
  };
  for (const auto& [kind, want] : cases) {
    SCOPED_TRACE(want);
    // No row exists for x.md, so the kind text can only come from the record.
    EXPECT_EQ(summarize_page_for_llm(wiki.index(), page_named("x.md", kind)).kind, want);
  }
}

TEST(SummarizePageForLlm, ExcerptOfTheIndexedOutline) {
  TestWiki wiki;
  seed(wiki, "Beta");
  const PageSummary summary =
      summarize_page_for_llm(wiki.index(), page_named("notes/a.md", std::nullopt));
  EXPECT_EQ(summary.id, "notes/a.md");
  // The record's title is copied; the excerpt starts with the indexed one.
  EXPECT_EQ(summary.title, "Given title");
  EXPECT_EQ(summary.excerpt, "Notes / Alpha / Beta");
}

TEST(SummarizePageForLlm, ExcerptIsCutAfter700Characters) {
  const std::string head = "Notes / Alpha / ";
  for (size_t total : {size_t{700}, size_t{701}}) {
    SCOPED_TRACE(total);
    TestWiki wiki;
    // Two-byte characters, so a byte count would cut elsewhere.
    std::string second;
    // head is 16 ASCII characters, so a total of 700 adds 684 two-byte characters and 701 adds
    // 685.
    for (size_t i = head.size(); i < total; ++i) second += "é";
    seed(wiki, second);
    const std::string excerpt =
        summarize_page_for_llm(wiki.index(), page_named("notes/a.md", std::nullopt)).excerpt;
    if (total == 700) {
      EXPECT_EQ(excerpt, head + second);
    } else {
      // Dropping two bytes removes exactly the last character, which leaves 700; the marker comes
      // on top of that limit.
      EXPECT_EQ(excerpt, head + second.substr(0, second.size() - 2) + "\n\n[truncated]");
    }
  }
}

TEST(SummarizePageForLlm, NoOutlineGivesTheEmptyExcerpt) {
  TestWiki wiki;
  EXPECT_EQ(summarize_page_for_llm(wiki.index(), page_named("missing.md", std::nullopt)).excerpt,
            "");

  seed(wiki, "Beta");
  // With text in place of a line number the excerpt is empty although the rows exist; title and
  // kind come from the record and survive.
  wiki.exec("UPDATE blocks SET src_line = 'x' WHERE id = 'b'");
  const PageSummary summary =
      summarize_page_for_llm(wiki.index(), page_named("notes/a.md", PageKind::Concept));
  EXPECT_EQ(summary.excerpt, "");
  EXPECT_EQ(summary.kind, "concept");
  EXPECT_EQ(summary.title, "Given title");
}

TEST(SummarizePageForLlm, FirstHeadingIsTheFirstTopLevelLevelOneHeading) {
  struct Case {
    std::string blocks;  // rows after the page's (id, position, depth, kind, level)
    std::optional<std::string> first_heading_id;
  };
  // In the second case h is found at position 2, behind a paragraph and a level 2 heading; a level
  // 2 heading alone gives no id.
  const Case cases[] = {
      {"('h', 0, 0, 'heading', 1)", "h"},
      {"('p', 0, 0, 'paragraph', NULL), ('h2', 1, 0, 'heading', 2), ('h', 2, 0, 'heading', 1)",
       "h"},
      {"('h2', 0, 0, 'heading', 2)", std::nullopt},
      {"('p', 0, 0, 'paragraph', NULL)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    TestWiki wiki;
    wiki.exec(
        "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
        "VALUES ('c.md', 'C', 0, 0, 'h', 0)");
    // The short rows pass through a temporary table so that the remaining columns are filled in
    // once for all of them.
    wiki.exec(
        "CREATE TEMP TABLE given (id, position, depth, kind, level); INSERT INTO given VALUES " +
        c.blocks +
        "; INSERT INTO blocks (id, page_id, position, depth, kind, heading_level, content, "
        "src_line, created_at, updated_at) SELECT id, 'c.md', position, depth, kind, level, id, "
        "1, 0, 0 FROM given");
    EXPECT_EQ(summarize_page_for_llm(wiki.index(), page_named("c.md", PageKind::Concept))
                  .first_heading_id,
              c.first_heading_id);
  }
}

}  // namespace
}  // namespace wiki
