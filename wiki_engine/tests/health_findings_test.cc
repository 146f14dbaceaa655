// The health findings read from the index: dead references, orphans,
// ambiguous links and unanchored pages, each over rows written straight
// into the index so that every rule shows on its own.
#include "wiki_engine/health/health_findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/index_fixture.h"
#include "wiki_engine/health/ambiguous_links.h"
#include "wiki_engine/records/health.h"

namespace wiki {
namespace {

// The helpers paste their arguments into SQL between single quotes, so ids, titles, targets and
// raw texts given to them must not contain a single quote themselves.
class HealthFindings : public testing::IndexFixture {
 protected:
  // Unlike the other strings, parse_error goes into the statement as an SQL expression: the
  // default NULL stores a null, and a text has to bring its own quotes, as in "'bad table'".
  void page_row(const std::string& id, const std::string& title, int unanchored = 0,
                const std::string& parse_error = "NULL") {
    exec(
        "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, "
        "has_unanchored_blocks, parse_error, indexed_at) VALUES ('" +
        id + "', '" + title + "', 0, 0, 'h', " + std::to_string(unanchored) + ", " + parse_error +
        ", 0)");
  }
  // The source line is stored as the block's position too, so blocks of one page are told apart by
  // both. Only updated_at and depth have defaults, since few tests depend on them.
  void block_row(const std::string& id, const std::string& page, int src_line, int updated_at = 0,
                 int depth = 0) {
    exec(
        "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at, "
        "updated_at) VALUES ('" +
        id + "', '" + page + "', " + std::to_string(src_line) + ", " + std::to_string(depth) +
        ", 'paragraph', 'text', " + std::to_string(src_line) + ", 0, " +
        std::to_string(updated_at) + ")");
  }
  // Whether the reference counts as resolved is what the caller says, not what the target column
  // would give: a test can mark a link to an existing block unresolved, or the reverse.
  void ref_row(const std::string& src, const std::string& target, const std::string& kind,
               const std::string& raw, int resolved) {
    exec("INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) VALUES ('" +
         src + "', '" + target + "', '" + kind + "', '" + raw + "', 0, " +
         std::to_string(resolved) + ")");
  }

  // Keeps the order in which find_orphans returns the blocks, so callers can check sorting. A
  // failed call is recorded as a test failure and gives an empty list, and the second check keeps
  // the error from being read as a value.
  std::vector<std::string> orphan_ids(uint32_t limit) {
    auto orphans = find_orphans(index(), limit);
    EXPECT_TRUE(orphans.ok()) << orphans.error().display();
    std::vector<std::string> ids;
    if (orphans.ok()) {
      for (const Block& b : *orphans) ids.push_back(b.id);
    }
    return ids;
  }
};

TEST_F(HealthFindings, DeadReferencesAreTheUnresolvedOnesOfEveryKindByPageThenLine) {
  page_row("b.md", "B");
  page_row("a.md", "A");
  block_row("b-bline100", "b.md", 1);
  block_row("b-aline900", "a.md", 9);
  block_row("b-aline200", "a.md", 2);
  block_row("b-aline500", "a.md", 5);
  block_row("b-aline700", "a.md", 7);
  block_row("b-aline800", "a.md", 8);
  ref_row("b-bline100", "b.md#b-gone0000", "block_ref", "((b-gone0000))", 0);
  ref_row("b-aline900", "Nowhere", "page_link", "[[Nowhere]]", 0);
  ref_row("b-aline200", "pics/x.png", "media", "![](pics/x.png)", 0);
  ref_row("b-aline500", "a.md#Top", "heading", "[[a#Top]]", 0);
  // No RefKind has this name. The row is still reported, and its kind reads as BlockRef in the
  // expected list below.
  ref_row("b-aline700", "zz", "strange", "??", 0);
  ref_row("b-aline800", "Gone", "embed", "![[Gone]]", 0);
  // Resolved references are not dead, whatever their kind.
  ref_row("b-aline200", "tag", "tag", "#tag", 1);
  // This block also holds the dead link to Nowhere, so the result has to be decided per reference
  // and not per block.
  ref_row("b-aline900", "b.md", "page_link", "[[b.md]]", 1);

  auto dead = find_dead_refs(index());
  ASSERT_TRUE(dead.ok()) << dead.error().display();
  EXPECT_EQ(*dead,
            (std::vector<DeadRef>{
                {"b-aline200", "a.md", 2, "pics/x.png", RefKind::Media, "![](pics/x.png)"},
                {"b-aline500", "a.md", 5, "a.md#Top", RefKind::Heading, "[[a#Top]]"},
                {"b-aline700", "a.md", 7, "zz", RefKind::BlockRef, "??"},
                {"b-aline800", "a.md", 8, "Gone", RefKind::Embed, "![[Gone]]"},
                {"b-aline900", "a.md", 9, "Nowhere", RefKind::PageLink, "[[Nowhere]]"},
                {"b-bline100", "b.md", 1, "b.md#b-gone0000", RefKind::BlockRef, "((b-gone0000))"},
            }));

  // A row that cannot be read is left out; the others stay.
  exec("UPDATE refs SET raw_text = x'ff' WHERE target = 'zz'");
  // The blob x'ff' is not valid UTF-8 text. Only the row with target zz carries it, so six
  // findings become five and the call still succeeds.
  dead = find_dead_refs(index());
  ASSERT_TRUE(dead.ok()) << dead.error().display();
  EXPECT_EQ(dead->size(), 5u);
}

// A block stops being an orphan when a resolved reference targets its id, either as the whole
// target or as everything after the first #. For "p.md#x#b-target00" that part is "x#b-target00",
// which is not the id, so the block stays an orphan.
TEST_F(HealthFindings, OrphanRules) {
  struct Case {
    const char* name;
    const char* target;  // of one reference from another block
    int resolved;
    bool orphan;  // is b-target00 an orphan
  };
  const Case cases[] = {
      {"no reference at all", nullptr, 0, true},
      {"resolved reference to the whole id", "b-target00", 1, false},
      {"unresolved reference to the whole id", "b-target00", 0, true},
      {"resolved link into the block", "p.md#b-target00", 1, false},
      {"unresolved link into the block", "p.md#b-target00", 0, true},
      {"fragment without a page part", "#b-target00", 1, false},
      {"only the text after the first #", "p.md#x#b-target00", 1, true},
      {"the id before the #", "b-target00#x", 1, true},
      {"the id as a prefix of the fragment", "p.md#b-target00x", 1, true},
      {"ids compare exactly", "p.md#B-TARGET00", 1, true},
  };
  page_row("p.md", "P");
  block_row("b-target00", "p.md", 1);
  // Holds the reference of each case and is never a target itself, which shows that outgoing
  // references do not save a block from being an orphan.
  block_row("b-source00", "p.md", 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two blocks stay for all cases; only the reference changes, so one left from an earlier
    // case would decide the next.
    exec("DELETE FROM refs");
    if (c.target) ref_row("b-source00", c.target, "block_ref", "x", c.resolved);
    // The limit is far above the two blocks present, so a missing id is due to the rules and not
    // to the cut.
    const std::vector<std::string> ids = orphan_ids(100);
    // Counting, rather than searching, also catches a block listed twice.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "b-target00"), c.orphan ? 1 : 0);
    // The block that only holds references is an orphan in every case.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "b-source00"), 1);
  }
}

// Update times are 10, 50, 40, 30 and 60. The linked block is the newest, so the limit has to
// apply after linked blocks are left out: with limit 3 the answer is 50, 40, 30, and a cut made
// first would return only two of them. The child at depth 2 ranks by its time like the others.
TEST_F(HealthFindings, OrphansNewestFirstAtMostTheLimitOfEveryDepth) {
  page_row("p.md", "P");
  block_row("b-old00000", "p.md", 1, 10);
  block_row("b-newest00", "p.md", 2, 50);
  block_row("b-child000", "p.md", 3, 40, 2);
  block_row("b-middle00", "p.md", 4, 30);
  block_row("b-linked00", "p.md", 5, 60);
  ref_row("b-old00000", "p.md#b-linked00", "block_ref", "((b-linked00))", 1);
  EXPECT_EQ(orphan_ids(3), (std::vector<std::string>{"b-newest00", "b-child000", "b-middle00"}));
  EXPECT_EQ(orphan_ids(100),
            (std::vector<std::string>{"b-newest00", "b-child000", "b-middle00", "b-old00000"}));
  // A limit of zero means no rows, not an unlimited list.
  EXPECT_EQ(orphan_ids(0), std::vector<std::string>{});

  // Orphans are bare rows: no properties, references or metadata.
  exec("INSERT INTO properties VALUES ('b-old00000', 'k', 'v')");
  exec(
      "INSERT INTO block_meta (block_id, source, verification, created_at) "
      "VALUES ('b-old00000', 'user_created', 'flagged', 0)");
  auto orphans = find_orphans(index(), 100);
  ASSERT_TRUE(orphans.ok());
  // With update time 10 this block sorts last, so back() is the one that was just given a property
  // and metadata. It also holds a reference to b-linked00, so all three checks below have
  // something to leave out.
  const Block& old = orphans->back();
  EXPECT_EQ(old.id, "b-old00000");
  EXPECT_TRUE(old.properties.empty());
  EXPECT_TRUE(old.refs.empty());
  EXPECT_FALSE(old.meta.has_value());
}

// A link is ambiguous when the key cut from its target equals the ASCII-folded title of more than
// one page. Each case states its titles and one link, and lists the pages expected as candidates.
TEST_F(HealthFindings, AmbiguousLinkRules) {
  struct Title {
    const char* page;
    const char* title;
  };
  struct Case {
    const char* name;
    std::vector<Title> titles;
    const char* target;
    const char* kind;
    std::vector<std::string> candidates;  // sorted; empty when not ambiguous
  };
  const std::vector<Title> alphas = {{"a.md", "Alpha"}, {"notes/alpha.md", "alpha"}};
  const std::vector<std::string> both = {"a.md", "notes/alpha.md"};
  // For "notes/ALPHA.md#Intro" the fragment goes first, then the folder, then .md, and folding
  // gives "alpha", which both titles match. The .md is taken off before folding, so "Alpha.MD"
  // keeps its ending, becomes "alpha.md" and matches neither title.
  const std::vector<Case> cases = {
      {"titles differing in ASCII case", alphas, "Alpha", "page_link", both},
      {"a link with a heading names its page", alphas, "notes/ALPHA.md#Intro", "heading", both},
      {"the part after the last slash", alphas, "deep/dir/alpha", "page_link", both},
      {"trailing .md taken off repeatedly", alphas, "alpha.md.md", "page_link", both},
      {"upper-case .MD stays", alphas, "Alpha.MD", "page_link", {}},
      {"the empty key and empty titles",
       {{"x.md", ""}, {"y.md", ""}},
       "dir/",
       "page_link",
       {"x.md", "y.md"}},
      {"the empty key and other titles", alphas, "dir/", "page_link", {}},
      {"only ASCII letters are folded",
       {{"u.md", "Äpfel"}, {"v.md", "äpfel"}},
       "äpfel",
       "page_link",
       {}},
      {"embeds are not page links", alphas, "Alpha", "embed", {}},
      {"block references are not page links", alphas, "Alpha#b-aaaaaaaa", "block_ref", {}},
      {"a title one page carries", {{"s.md", "Solo"}}, "Solo", "page_link", {}},
      {"page ids are not titles",
       {{"x/alpha.md", "One"}, {"y/alpha.md", "Two"}},
       "alpha",
       "page_link",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Blocks go with their page by the cascade, so b-source00 can be inserted again for the next
    // case.
    exec("DELETE FROM pages");
    // No case uses the title Source, so the page holding the link never becomes a candidate.
    page_row("src.md", "Source");
    block_row("b-source00", "src.md", 4);
    for (const Title& t : c.titles) page_row(t.page, t.title);
    ref_row("b-source00", c.target, c.kind, "[[raw]]", 0);
    auto links = find_ambiguous_links(index());
    ASSERT_TRUE(links.ok()) << links.error().display();
    if (c.candidates.empty()) {
      EXPECT_TRUE(links->empty());
      continue;
    }
    ASSERT_EQ(links->size(), 1u);
    AmbiguousLink link = links->front();
    // Candidates are compared as a set: sorting both sides keeps the test from depending on the
    // order in which they are returned.
    std::sort(link.candidates.begin(), link.candidates.end());
    EXPECT_EQ(link, (AmbiguousLink{"b-source00", "src.md", 4, c.target, c.candidates, "[[raw]]"}));
  }
}

TEST_F(HealthFindings, AmbiguousLinksResolvedOrNotInPageThenLineOrder) {
  page_row("a.md", "Alpha");
  page_row("b.md", "ALPHA");
  page_row("c.md", "Other");
  block_row("b-cline300", "c.md", 3);
  block_row("b-aline900", "a.md", 9);
  block_row("b-aline100", "a.md", 1);
  ref_row("b-cline300", "alpha", "page_link", "[[alpha]]", 1);
  ref_row("b-aline900", "Alpha", "page_link", "[[Alpha]]", 0);
  ref_row("b-aline100", "Other", "page_link", "[[Other]]", 1);
  ref_row("b-aline100", "c.md#b-cline300", "block_ref", "((b-cline300))", 1);
  auto links = find_ambiguous_links(index());
  ASSERT_TRUE(links.ok()) << links.error().display();
  std::vector<std::string> sources;
  for (const AmbiguousLink& l : *links) sources.push_back(l.src_block_id);
  EXPECT_EQ(sources, (std::vector<std::string>{"b-aline900", "b-cline300"}));
}

TEST_F(HealthFindings, AmbiguousLinksNeedNoLinksWithoutSharedTitlesYetFailOnABrokenLink) {
  page_row("a.md", "Alpha");
  page_row("b.md", "Beta");
  block_row("b-aline100", "a.md", 1);
  ref_row("b-aline100", "Beta", "page_link", "[[Beta]]", 1);
  // Without a WHERE clause this spoils every reference, here the single link to Beta.
  exec("UPDATE refs SET raw_text = x'ff'");
  // No title is shared, so the links are never read.
  auto none = find_ambiguous_links(index());
  ASSERT_TRUE(none.ok()) << none.error().display();
  EXPECT_TRUE(none->empty());

  // With a shared title every link is read whole, and one that cannot be
  // read fails the call, even though it names no shared title.
  page_row("c.md", "alpha");
  // The titles Alpha and alpha now share a key. The spoiled link still points to Beta, so the
  // failure comes from reading it, not from its being ambiguous. find_dead_refs differs here: it
  // skips such a row.
  auto broken = find_ambiguous_links(index());
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().kind, WikiErrorKind::Sql);
}

// Inserted in reverse id order. d.md meets both conditions and must appear once, a.md has only the
// parse error, c.md only the flag, and b.md has neither.
TEST_F(HealthFindings, UnanchoredPagesHaveTheFlagOrAParseErrorInIdOrder) {
  page_row("d.md", "D", 1, "'bad table'");
  page_row("c.md", "C", 1);
  page_row("b.md", "B");
  page_row("a.md", "A", 0, "'bad table'");
  auto pages = list_unanchored_pages(index());
  ASSERT_TRUE(pages.ok()) << pages.error().display();
  std::vector<std::string> ids;
  for (const Page& p : *pages) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a.md", "c.md", "d.md"}));
  EXPECT_EQ(pages->front().parse_error, "bad table");
}

// Tests the key function directly, without an index. The order of its cuts matters: "x#y/z" loses
// its fragment first and gives "x", while cutting at the last slash first would give "z". The
// result may be empty, as for "dir/", and a letter outside ASCII keeps its case.
TEST(LinkTitleKey, CutsTheTargetDownToTheTitleItNames) {
  struct Case {
    const char* target;
    const char* key;
  };
  const Case cases[] = {
      {"Alpha", "alpha"}, {"notes/ALPHA.md#Intro", "alpha"},
      {"a.md.md", "a"},   {"Alpha.MD", "alpha.md"},
      {"dir/", ""},       {"x#y/z", "x"},
      {"Äpfel", "Äpfel"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(link_title_key(c.target), c.key) << c.target;
}

}  // namespace
}  // namespace wiki
