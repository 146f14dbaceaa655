// Reference rewriting: the link forms of a page, the text rewrites of links
// and block references (exactly those the index reads, code included), the
// refusal of targets that would break a reference, and the wiki-wide
// rewrites over the index.
#include "wiki_engine/edit/ref_rewrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "wiki_engine/query/page_links.h"

namespace wiki {
namespace {

using Forms = std::vector<std::string>;

TEST(PageLinkForms, FullBareAndStemInByteOrder) {
  struct Case {
    const char* page_id;
    Forms forms;
  };
  const std::vector<Case> cases = {
      {"concepts/Foo.md", {"Foo", "concepts/Foo", "concepts/Foo.md"}},
      {"Foo.md", {"Foo", "Foo.md"}},
      {"\\a\\x.tar.md/", {"a/x.tar", "a/x.tar.md", "x.tar"}},
      {"a/b.md.md", {"a/b", "a/b.md.md", "b.md"}},
      {"pages/Up.MD", {"Up", "pages/Up.MD"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_link_forms(c.page_id), c.forms) << c.page_id;
  }
}

TEST(RewritePageLinksInText, LinksNamingThePageFollowIt) {
  const Forms forms = page_link_forms("concepts/Foo.md");
  struct Case {
    const char* text;
    const char* rewritten;
    uint64_t count;
  };
  const std::vector<Case> cases = {
      {"see [[Foo]].", "see [[pages/Bar]].", 1},
      {"[[concepts/Foo]] and [[concepts/Foo.md]]", "[[pages/Bar]] and [[pages/Bar]]", 2},
      // The bare name with ".md" resolves to the page as well.
      {"[[Foo.md]] [[Foo.md.md]]", "[[pages/Bar]] [[pages/Bar]]", 2},
      {"[[concepts/Foo.md#Intro]]", "[[pages/Bar#Intro]]", 1},
      {"[[Foo#^b-aaaaaaaa]]", "[[pages/Bar#^b-aaaaaaaa]]", 1},
      {"![[ concepts/Foo ]] embeds", "![[pages/Bar]] embeds", 1},
      {"[[Foo# spaced fragment ]]", "[[pages/Bar# spaced fragment ]]", 1},
      // No alias syntax: a label is part of the name, which then names
      // another page; other letter case names another page too.
      {"[[Foo|label]] [[foo]] [[concepts/foo]]", "[[Foo|label]] [[foo]] [[concepts/foo]]", 0},
      {"[[MyFoo]] [[Foo2]] [[other/Foo.md]]", "[[MyFoo]] [[Foo2]] [[other/Foo.md]]", 0},
      // The index counts a link in code, so it is followed there too.
      {"`[[Foo]]` and [[Foo]]", "`[[pages/Bar]]` and [[pages/Bar]]", 2},
      {"``a ` [[Foo]]`` [[Foo]]", "``a ` [[pages/Bar]]`` [[pages/Bar]]", 2},
      {"```md\n[[Foo]]\n```\n[[Foo]]\n", "```md\n[[pages/Bar]]\n```\n[[pages/Bar]]\n", 2},
      {"~~~~\n[[Foo]]\n~~~\n[[Foo]]\n", "~~~~\n[[pages/Bar]]\n~~~\n[[pages/Bar]]\n", 2},
      {"- item\n\n      [[Foo]]\n", "- item\n\n      [[pages/Bar]]\n", 1},
      // An unclosed "[[" takes nothing from the link after it, in one
      // paragraph or across blocks.
      {"An unclosed [[ bracket. See [[Foo]] here.",
       "An unclosed [[ bracket. See [[pages/Bar]] here.", 1},
      {"# A\nAn unclosed [[ bracket.\n\nSee [[Foo]] here.\n",
       "# A\nAn unclosed [[ bracket.\n\nSee [[pages/Bar]] here.\n", 1},
      {"[[[Foo]]] [[x]Foo]]", "[[[pages/Bar]]] [[x]Foo]]", 1},
      // A link over a soft break, or written with an escape, as the index
      // reads it.
      {"[[Foo#part\none]]", "[[pages/Bar#part one]]", 1},
      {"> [[Foo#a\n> b]] c", "> [[pages/Bar#a b]] c", 1},
      {"\\[[Foo]] x", "\\[[pages/Bar]] x", 1},
      // What the index does not read stays: front matter, HTML outside any
      // block, a property line folded into the block before it.
      {"---\nrel: \"[[Foo]]\"\n---\n[[Foo]]\n", "---\nrel: \"[[Foo]]\"\n---\n[[pages/Bar]]\n", 1},
      {"<div>\n[[Foo]]\n</div>\n", "<div>\n[[Foo]]\n</div>\n", 0},
      {"x\n\nrel:: [[Foo]]\n", "x\n\nrel:: [[Foo]]\n", 0},
      // An image's path is a media reference, not a link, whatever it looks
      // like.
      {"![x]([[Foo]])\n", "![x]([[Foo]])\n", 0},
  };
  for (const Case& c : cases) {
    const TextRewrite out = rewrite_page_links_in_text(c.text, forms, "pages/Bar");
    EXPECT_EQ(out.text, c.rewritten) << c.text;
    EXPECT_EQ(out.count, c.count) << c.text;
  }
}

TEST(RewriteBlockRefsInText, ReferencesAndBlockLinks) {
  struct Case {
    const char* text;
    const char* rewritten;
    uint64_t count;
  };
  const std::vector<Case> cases = {
      {"((b-aaaaaaaa)) and [[P#^b-aaaaaaaa]]", "((b-zzzzzzzz)) and [[P#^b-zzzzzzzz]]", 2},
      // A heading fragment equal to the id is no block link.
      {"[[P#b-aaaaaaaa]] ((b-aaaaaaaab))", "[[P#b-aaaaaaaa]] ((b-aaaaaaaab))", 0},
      {"`((b-aaaaaaaa))`\n```\n((b-aaaaaaaa))\n```\n",
       "`((b-zzzzzzzz))`\n```\n((b-zzzzzzzz))\n```\n", 2},
      {"![[P#^b-aaaaaaaa]] [[x [[P#^b-aaaaaaaa]]", "![[P#^b-zzzzzzzz]] [[x [[P#^b-zzzzzzzz]]", 2},
  };
  for (const Case& c : cases) {
    const TextRewrite out = rewrite_block_refs_in_text(c.text, "b-aaaaaaaa", "b-zzzzzzzz");
    EXPECT_EQ(out.text, c.rewritten) << c.text;
    EXPECT_EQ(out.count, c.count) << c.text;
  }
}

TEST(CheckRefTarget, RefusesWhatWouldBreakAReference) {
  for (const char* bad : {"", "  ", "a]]b", "[[a", "a[1]", "a]b", "((x", "x))", "a\nb", "a\rb"}) {
    const WikiResult<void> checked = check_ref_target(bad);
    ASSERT_FALSE(checked.ok()) << bad;
    EXPECT_EQ(checked.error().display(), "other: invalid reference target: " + std::string(bad));
  }
  for (const char* good : {"pages/Bar", "b-zzzzzzzz", "a(b)"}) {
    EXPECT_TRUE(check_ref_target(good).ok()) << good;
  }
}

class RewriteRefs : public testing::BlockFixture {};

TEST_F(RewriteRefs, PageLinksAreRewrittenInEveryLinkingPage) {
  page("concepts/Foo.md", "# Foo ^b-aaaaaaaa\n");
  page("pages/a.md", "[[Foo]] and [[concepts/Foo#^b-aaaaaaaa]] ^b-bbbbbbbb\n");
  page("pages/b.md", "![[concepts/Foo.md]] `[[Foo]]` ^b-cccccccc\n");
  page("pages/c.md", "[[foo]] alone ^b-dddddddd\n");
  const std::string untouched = text("pages/c.md");

  WikiResult<uint64_t> count = rewrite_page_links(index(), "concepts/Foo.md", "pages\\Bar.md.md");
  ASSERT_TRUE(count.ok()) << count.error().display();
  EXPECT_EQ(*count, 4u);
  EXPECT_EQ(text("pages/a.md"), "[[pages/Bar]] and [[pages/Bar#^b-aaaaaaaa]] ^b-bbbbbbbb\n");
  EXPECT_EQ(text("pages/b.md"), "![[pages/Bar]] `[[pages/Bar]]` ^b-cccccccc\n");
  EXPECT_EQ(text("pages/c.md"), untouched);
  // The rewritten pages are indexed with their new text.
  EXPECT_EQ(value("SELECT COUNT(*) FROM refs WHERE target LIKE 'pages/Bar%'"), "4");
}

TEST_F(RewriteRefs, BlockReferencesAndMissingPages) {
  page("pages/a.md", "x ^b-aaaaaaaa\n");
  page("pages/b.md", "((b-aaaaaaaa)) and [[a#^b-aaaaaaaa]] ^b-bbbbbbbb\n");
  page("pages/gone.md", "((b-aaaaaaaa)) ^b-cccccccc\n");
  std::filesystem::remove(path("pages/gone.md"));  // still indexed, file gone: skipped

  WikiResult<uint64_t> count = rewrite_block_refs(index(), "b-aaaaaaaa", "b-zzzzzzzz");
  ASSERT_TRUE(count.ok()) << count.error().display();
  EXPECT_EQ(*count, 2u);
  EXPECT_EQ(text("pages/b.md"), "((b-zzzzzzzz)) and [[a#^b-zzzzzzzz]] ^b-bbbbbbbb\n");

  WikiResult<uint64_t> none = rewrite_block_refs(index(), "b-nothing0", "b-zzzzzzzz");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, 0u);
  // A LIKE wildcard in the id matches only itself.
  WikiResult<uint64_t> wildcard = rewrite_block_refs(index(), "b-zzzzzzz_", "b-yyyyyyyy");
  ASSERT_TRUE(wildcard.ok());
  EXPECT_EQ(*wildcard, 0u);

  WikiResult<uint64_t> refused = rewrite_block_refs(index(), "b-zzzzzzzz", "x))((y");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(text("pages/b.md"), "((b-zzzzzzzz)) and [[a#^b-zzzzzzzz]] ^b-bbbbbbbb\n");
}

}  // namespace
}  // namespace wiki
