/*
 * Pins down what parse_page makes of markdown text: the flat list of blocks with their parent
 * links, the page title, the front matter, and the anchors, properties and references attached to
 * blocks. Two parameterized suites hold tables of input text and expected result, one for the
 * block tree and one for the title; the single tests after them look at fields the tables leave
 * out. Blocks without an anchor get a new id at every parse, so comparisons of whole blocks go
 * through reduced shapes that omit or blank such ids. The last test runs parses in several threads
 * at once.
 */
#include "wiki_engine/parser/page_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace wiki {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// The tree shape of one block: what the cases below compare.
struct Shape {
  BlockKind kind;
  std::string content;
  // Index of the parent in the page's block list, or none at top level. A parent comes before its
  // children in that list.
  std::optional<size_t> parent;
  // Counts from 0 among blocks with the same parent, so it starts again under each new parent.
  uint32_t position;
  // Not always derivable from parent: a child whose list item was folded away has no parent but
  // keeps depth 1.
  uint32_t depth;
  // Counts from 1 over the whole text, including any front matter lines.
  uint32_t src_line;
  bool operator==(const Shape&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages, so
// it has to stay in the same namespace as Shape.
void PrintTo(const Shape& s, std::ostream* os) {
  *os << "{kind " << static_cast<int>(s.kind) << ", \"" << s.content << "\", parent "
      << (s.parent ? std::to_string(*s.parent) : "none") << ", pos " << s.position << ", depth "
      << s.depth << ", line " << s.src_line << "}";
}

// Copies only the fields that are the same at every parse. The id is left out because a block
// without an anchor would never compare equal to an expected value.
std::vector<Shape> shapes(const ParsedPage& page) {
  std::vector<Shape> out;
  for (const ParsedBlock& b : page.blocks) {
    out.push_back({b.kind, b.content, b.parent, b.position, b.depth, b.src_line});
  }
  return out;
}

constexpr auto H = BlockKind::Heading;
constexpr auto P = BlockKind::Paragraph;
constexpr auto L = BlockKind::ListItem;
constexpr auto C = BlockKind::Code;
constexpr auto Q = BlockKind::Quote;
constexpr auto T = BlockKind::Table;
constexpr auto I = BlockKind::Image;
constexpr auto M = BlockKind::Math;
constexpr std::nullopt_t none = std::nullopt;

struct TreeCase {
  // Becomes the last part of the test's name, so it must be unique within the table and use only
  // letters, digits and underscores.
  const char* name;
  const char* text;
  std::vector<Shape> blocks;
};

class BlockTreeTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(BlockTreeTest, GivesBlocks) {
  // The source text is added to the failure message because the shapes alone don't show what was
  // parsed.
  EXPECT_EQ(shapes(parse_page(GetParam().text)), GetParam().blocks) << GetParam().text;
}

// In HeadingLevels, C sits under B (index 1) at depth 2; D, at level 2 again, closes both and
// becomes the second child of A, hence parent 0, position 1, depth 1. Lists and code inside a
// quote are not its children: QuoteHoldingOnlyAList gives an empty quote followed by two items,
// all at top level with positions 0, 1 and 2. Blocks that leave no trace or are folded away take
// no position, so in PropertyBlockFoldsIntoPrevious the last paragraph has position 1 but keeps
// its true line, 5.
INSTANTIATE_TEST_SUITE_P(
    Page, BlockTreeTest,
    ::testing::Values(
        TreeCase{"Empty", "", {}},
        TreeCase{"SevenHashesAreAParagraph", "####### word", {{P, "####### word", none, 0, 0, 1}}},
        TreeCase{"HeadingLevels",
                 "# A\n## B\n### C\n## D\n",
                 {{H, "A", none, 0, 0, 1},
                  {H, "B", 0, 0, 1, 2},
                  {H, "C", 1, 0, 2, 3},
                  {H, "D", 0, 1, 1, 4}}},
        TreeCase{"ParagraphsUnderSections",
                 "before\n\n# A\n\n## B\n\nunder b\n",
                 {{P, "before", none, 0, 0, 1},
                  {H, "A", none, 1, 0, 3},
                  {H, "B", 1, 0, 1, 5},
                  {P, "under b", 2, 0, 2, 7}}},
        TreeCase{"NestedListItems",
                 "# S\n\n- one\n- two\n  - a\n  - b\n",
                 {{H, "S", none, 0, 0, 1},
                  {L, "one", 0, 0, 1, 3},
                  {L, "two", 0, 1, 1, 4},
                  {L, "a", 2, 0, 2, 5},
                  {L, "b", 2, 1, 2, 6}}},
        TreeCase{"LooseItemWithTwoParagraphs",
                 "- first\n\n  second\n",
                 {{L, "first\nsecond", none, 0, 0, 1}}},
        TreeCase{"QuoteHoldingOnlyAList",
                 "> - x\n> - y\n",
                 {{Q, "", none, 0, 0, 1}, {L, "x", none, 1, 0, 1}, {L, "y", none, 2, 0, 2}}},
        TreeCase{"QuoteParagraphsOnePerLine",
                 "> one\n> two\n>\n> three\n",
                 {{Q, "one two\nthree", none, 0, 0, 1}}},
        TreeCase{"EmptyQuoteGivesNothing", ">\n", {}},
        TreeCase{"EmptyHeadingOpensASection",
                 "#\n\ntext\n",
                 {{H, "", none, 0, 0, 1}, {P, "text", 0, 0, 1, 3}}},
        TreeCase{"SoftBreakJoinsLines", "one\ntwo\n", {{P, "one two", none, 0, 0, 1}}},
        TreeCase{"HardBreakKeepsLines", "one  \ntwo\n", {{P, "one\ntwo", none, 0, 0, 1}}},
        TreeCase{"TableHeaderShareLineWithFirstRow",
                 "| a | b |\n|---|---|\n| c | d |\n",
                 {{T, "a b c d", none, 0, 0, 1}}},
        TreeCase{"TableLaterRowsOnTheirOwnLines",
                 "| a | b |\n|---|---|\n| c | d |\n| e | f |\n",
                 {{T, "a b c d \ne f", none, 0, 0, 1}}},
        // A table interrupts a paragraph only when its header row begins
        // with "|"; cmark-gfm would take any last line as a header.
        TreeCase{"TableWithoutLeadingPipeNeedsItsOwnParagraph",
                 "Intro:\na | b\n--|--\nc | d\n",
                 {{P, "Intro: a | b --|-- c | d", none, 0, 0, 1}}},
        TreeCase{"TableWithoutLeadingPipeStartsParagraph",
                 "a | b\n--|--\nc | d\n",
                 {{T, "a b c d", none, 0, 0, 1}}},
        TreeCase{"TableWithLeadingPipeInterruptsParagraph",
                 "Intro\nmore:\n| a | b |\n|---|---|\n| c | d |\n\n> q\n> | x |\n> |---|\n",
                 {{P, "Intro more:", none, 0, 0, 1},
                  {T, "a b c d", none, 1, 0, 3},
                  {Q, "q", none, 2, 0, 7},
                  {T, "x", none, 3, 0, 8}}},
        TreeCase{"TableAfterBlankLine",
                 "Intro:\n\n| a | b |\n|---|---|\n",
                 {{P, "Intro:", none, 0, 0, 1}, {T, "a b", none, 1, 0, 3}}},
        // The paragraph begins after the reference definitions before it.
        TreeCase{"ParagraphAfterReferenceDefinitions",
                 "[a]: /u\n[b]: /v\n  \"title\"\nSee [a] and\n[b]\n\n> [c]: /w\n> quoted\n",
                 {{P, "See [a] and [b]", none, 0, 0, 4}, {Q, "quoted", none, 1, 0, 7}}},
        TreeCase{"InlineMarkupWrittenBack",
                 "*em* **strong** ~~gone~~ [link](http://x) `code` <b>\n",
                 {{P, "*em* **strong** ~~gone~~ [link] `code` <b>", none, 0, 0, 1}}},
        TreeCase{"ImageParagraph",
                 "![alt text](img/cat.png \"title\")\n",
                 {{I, "alt text", none, 0, 0, 1}}},
        TreeCase{
            "ImageInsideListItemStaysItem", "- ![a](b.png)\n", {{L, "![a](b.png)", none, 0, 0, 1}}},
        TreeCase{"MathParagraph", "$$ x^2 $$\n", {{M, "x^2", none, 0, 0, 1}}},
        TreeCase{"HtmlBlockOutsideLeavesNoTrace",
                 "<div>\nhi\n</div>\n\nafter\n",
                 {{P, "after", none, 0, 0, 5}}},
        TreeCase{
            "HtmlBlockInQuoteJoinsQuote", "> <div>\n> hi\n", {{Q, "<div>\nhi", none, 0, 0, 1}}},
        TreeCase{"ThematicBreakLeavesNoTrace",
                 "a\n\n***\n\nb\n",
                 {{P, "a", none, 0, 0, 1}, {P, "b", none, 1, 0, 5}}},
        TreeCase{"FirstLineFenceWithoutCloseIsBody",
                 "---\ntitle: x\n",
                 {{P, "title: x", none, 0, 0, 2}}},
        TreeCase{"FrontMatterLinesCount",
                 "---\ntitle: x\n---\n# Heading\n",
                 {{H, "Heading", none, 0, 0, 4}}},
        TreeCase{"BrokenYamlStillSkipsFrontMatter",
                 "---\n: : [\n---\n\nbody\n",
                 {{P, "body", none, 0, 0, 5}}},
        TreeCase{"ByteOrderMarkIgnored",
                 "\xEF\xBB\xBF---\na: 1\n---\ntext\n",
                 {{P, "text", none, 0, 0, 4}}},
        TreeCase{"ClosingFenceWithAnAnchorEndsTheCode",
                 "```\ncode\n``` ^b-aaaaaaaa\n\nmore\n",
                 {{C, "code", none, 0, 0, 1}, {P, "more", none, 1, 0, 5}}},
        TreeCase{"UnclosedFenceRunsToTheEnd",
                 "```\ncode\n``` not an anchor\n\nmore\n",
                 {{C, "code\n``` not an anchor\n\nmore", none, 0, 0, 1}}},
        TreeCase{"PropertyBlockFoldsIntoPrevious",
                 "first\n\nstatus:: done [[Page]]\n\nlast\n",
                 {{P, "first", none, 0, 0, 1}, {P, "last", none, 1, 0, 5}}},
        TreeCase{
            "PropertyBlockFirstStays", "status:: done\n", {{P, "status:: done", none, 0, 0, 1}}},
        TreeCase{"FoldedParentMakesChildTopLevel",
                 "intro\n\n- k:: v\n  - child\n",
                 {{P, "intro", none, 0, 0, 1}, {L, "child", none, 1, 1, 4}}},
        // cmark-gfm ends lines at a lone carriage return as well; the page
        // counts line feeds only.
        TreeCase{"LineNumbersCountLineFeeds",
                 "one\r\rtwo\n\nthree\r\n\r\nfour\n",
                 {{P, "one", none, 0, 0, 1},
                  {P, "two", none, 1, 0, 1},
                  {P, "three", none, 2, 0, 3},
                  {P, "four", none, 3, 0, 5}}},
        TreeCase{"TaskMarkersLeadTheItem",
                 "- [x] done\n- [ ] open\n",
                 {{L, "[x] done", none, 0, 0, 1}, {L, "[ ] open", none, 1, 0, 2}}},
        TreeCase{"TaskMarkerInLooseItem",
                 "- [x] done\n\n  more\n\n- [ ] open\n",
                 {{L, "[x] done\nmore", none, 0, 0, 1}, {L, "[ ] open", none, 1, 0, 5}}},
        // A tight item's paragraphs are not events of their own, so no line
        // feed separates the text around a nested block.
        TreeCase{"TightItemTextAroundCode",
                 "- a\n  ```\n  x\n  ```\n  c\n",
                 {{L, "ac", none, 0, 0, 1}, {C, "x", 0, 0, 1, 2}}},
        // cmark-gfm's footnote option moves referenced definitions to the end
        // and drops unreferenced ones; here they stay in place.
        TreeCase{
            "FootnoteDefinitionsStayInPlace",
            "Text[^1]\n\n[^1]: Note one\n\nMiddle\n\n[^2]: Unreferenced\n    continued\n\nEnd\n",
            {{P, "Text[^1]", none, 0, 0, 1},
             {P, "Note one", none, 1, 0, 3},
             {P, "Middle", none, 2, 0, 5},
             {P, "Unreferenced continued", none, 3, 0, 7},
             {P, "End", none, 4, 0, 10}}},
        TreeCase{"FootnoteDefinitionInListItem",
                 "- item\n\n  [^n]: inner\n",
                 {{L, "item\ninner", none, 0, 0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Absent front matter is a null value, not an empty object, and a page with no blocks at all does
// not count as having unanchored ones.
TEST(ParsePage, EmptyTextHasNothing) {
  ParsedPage page = parse_page("");
  EXPECT_THAT(page.blocks, IsEmpty());
  EXPECT_EQ(page.title, "");
  EXPECT_TRUE(page.frontmatter.is_null());
  EXPECT_FALSE(page.has_unanchored_blocks);
}

// One text and the title expected from it; an empty title means that nothing in the text
// qualified, or that the front matter gave an empty string.
struct TitleCase {
  const char* name;
  const char* text;
  const char* title;
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, ChoosesTitle) { EXPECT_EQ(parse_page(GetParam().text).title, GetParam().title); }

// A string title in the front matter wins even when it is empty, while a number is passed over in
// favour of the heading. Otherwise the title is the first level 1 heading written with a hash that
// is not inside code. The title and the block tree disagree on underlined headings: those are
// heading blocks, but they never give a title. A hash line directly after indented code does
// count, since the code has ended there.
INSTANTIATE_TEST_SUITE_P(
    Page, TitleTest,
    ::testing::Values(
        TitleCase{"FrontMatterTitle", "---\ntitle: From YAML\n---\n# Heading\n", "From YAML"},
        TitleCase{"EmptyFrontMatterTitleWins", "---\ntitle: ''\n---\n# Heading\n", ""},
        TitleCase{"NumberTitleFallsBackToHeading", "---\ntitle: 42\n---\n# Heading\n", "Heading"},
        TitleCase{"HeadingAnchorDropped", "# Name ^b-abcdefgh\n", "Name"},
        TitleCase{"IndentedHashLineCounts", "  # Indented  \n", "Indented"},
        // A heading line in code is a sample, never the title.
        TitleCase{"BacktickFenceSkipped", "```\n# In code\n```\n\n# Real\n", "Real"},
        TitleCase{"TildeFenceSkipped", "x\n\n~~~md\n# {{date}}\n~~~\n", ""},
        TitleCase{"UnclosedFenceSkipped", "```\n# In code\n", ""},
        TitleCase{"IndentedCodeSkipped", "    # In code\n\n# Real\n", "Real"},
        TitleCase{"CodeInListItemSkipped", "- a\n\n  ```\n  # In code\n  ```\n\n# Real\n", "Real"},
        TitleCase{"CodeAfterFrontMatterSkipped", "---\nk: v\n---\n```\n# In code\n```\n# Real\n",
                  "Real"},
        TitleCase{"LineAfterIndentedCodeCounts", "    code\n# Real\n", "Real"},
        TitleCase{"InlineMarkupKept", "# A *b* c\n", "A *b* c"},
        TitleCase{"SecondLevelDoesNotCount", "## Sub\n", ""},
        TitleCase{"GluedHashDoesNotCount", "#tag\n", ""},
        TitleCase{"UnderlinedHeadingDoesNotCount", "Title\n=====\n", ""},
        TitleCase{"CarriageReturnRemoved", "# Win\r\n", "Win"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParsePage, FrontMatterOnlyWithTitle) {
  ParsedPage page = parse_page("---\ntitle: Only\ntags: [a, b]\n---\n");
  EXPECT_EQ(page.title, "Only");
  EXPECT_THAT(page.blocks, IsEmpty());
  // The title stays in the front matter value as well; choosing it for the page does not remove
  // it.
  EXPECT_EQ(page.frontmatter, JsonValue::parse(R"({"tags":["a","b"],"title":"Only"})"));
}

TEST(ParsePage, BrokenYamlGivesNullFrontMatter) {
  ParsedPage page = parse_page("---\nkey: [unclosed\n---\ntext\n");
  EXPECT_TRUE(page.frontmatter.is_null());
  ASSERT_EQ(page.blocks.size(), 1u);
  EXPECT_EQ(page.blocks[0].src_line, 4u);
}

TEST(ParsePage, CodeBlockInfoGivesLanguageAndAnchor) {
  // The info string is read word by word: rust is the language, ^bad is not a well-formed anchor
  // and is passed over, ^b-Code1234 is taken although another word follows it.
  ParsedPage page = parse_page("```rust ^bad ^b-Code1234 extra\nsee ((b-Other123))\n```\n");
  ASSERT_EQ(page.blocks.size(), 1u);
  const ParsedBlock& code = page.blocks[0];
  EXPECT_EQ(code.kind, BlockKind::Code);
  EXPECT_EQ(code.code_lang, "rust");
  EXPECT_EQ(code.id, "b-Code1234");
  EXPECT_TRUE(code.anchored);
  EXPECT_FALSE(page.has_unanchored_blocks);
  // Block references are found inside code too, and each one carries the id of the block that
  // holds it, here the one from the info string.
  ASSERT_EQ(code.refs.size(), 1u);
  EXPECT_EQ(code.refs[0].kind, RefKind::BlockRef);
  EXPECT_EQ(code.refs[0].raw_text, "((b-Other123))");
  EXPECT_EQ(code.refs[0].src_block, "b-Code1234");
}

// A fence without an info string leaves the language unset instead of giving an empty string, so
// it can't be told from indented code by this field.
TEST(ParsePage, OnlyFencedCodeHasLanguage) {
  ParsedPage page = parse_page("    indented\n\n```\nbare\n```\n\npara\n");
  ASSERT_EQ(page.blocks.size(), 3u);
  EXPECT_EQ(page.blocks[0].code_lang, std::nullopt);
  EXPECT_EQ(page.blocks[0].content, "indented");
  EXPECT_EQ(page.blocks[1].code_lang, std::nullopt);
  EXPECT_EQ(page.blocks[2].code_lang, std::nullopt);
}

// A paragraph made up of one image becomes an image block: the alt text is its content and the
// path is stored both on the block and as a media reference. The reference's raw text is the bare
// path, not the whole image markup, and its offset is 0.
TEST(ParsePage, ImageBlockHasOneMediaRef) {
  ParsedPage page = parse_page("![A cat](media/cat.png)\n");
  ASSERT_EQ(page.blocks.size(), 1u);
  const ParsedBlock& image = page.blocks[0];
  EXPECT_EQ(image.kind, BlockKind::Image);
  EXPECT_EQ(image.content, "A cat");
  EXPECT_EQ(image.media_path, "media/cat.png");
  ASSERT_EQ(image.refs.size(), 1u);
  EXPECT_EQ(image.refs[0].kind, RefKind::Media);
  EXPECT_EQ(image.refs[0].target, "media/cat.png");
  EXPECT_EQ(image.refs[0].raw_text, "media/cat.png");
  EXPECT_EQ(image.refs[0].src_offset, 0u);
  EXPECT_FALSE(image.refs[0].resolved);
}

// The anchor and the space before it are cut from the content, and the id is stored without the
// caret. When every block has an anchor, has_unanchored_blocks stays false.
TEST(ParsePage, AnchorsBecomeIds) {
  ParsedPage page =
      parse_page("# Head ^b-Head0001\n\nText here ^b-Text0001\n\n- item ^b-Item0001\n");
  ASSERT_EQ(page.blocks.size(), 3u);
  EXPECT_EQ(page.blocks[0].id, "b-Head0001");
  EXPECT_EQ(page.blocks[0].content, "Head");
  EXPECT_EQ(page.blocks[1].id, "b-Text0001");
  EXPECT_EQ(page.blocks[1].content, "Text here");
  EXPECT_EQ(page.blocks[2].id, "b-Item0001");
  for (const ParsedBlock& b : page.blocks) EXPECT_TRUE(b.anchored);
  EXPECT_FALSE(page.has_unanchored_blocks);
}

// A paragraph holding nothing but an anchor gives its id to the block before it if that block has
// none, which is how the code block and the table get theirs. The paragraph ending in ^b-Kept0001
// already has an id, so the anchor after it can't fold and remains as an empty paragraph of its
// own.
TEST(ParsePage, AnchorParagraphFoldsIntoUnanchoredBlock) {
  ParsedPage page = parse_page(
      "```\ncode\n```\n\n^b-Code0001\n\n| a |\n|---|\n| b |\n\n^b-Tabl0001\n\n"
      "kept ^b-Kept0001\n\n^b-Alone001\n");
  ASSERT_EQ(page.blocks.size(), 4u);
  EXPECT_EQ(page.blocks[0].id, "b-Code0001");
  EXPECT_TRUE(page.blocks[0].anchored);
  EXPECT_EQ(page.blocks[1].id, "b-Tabl0001");
  EXPECT_EQ(page.blocks[1].kind, BlockKind::Table);
  EXPECT_EQ(page.blocks[2].id, "b-Kept0001");
  EXPECT_EQ(page.blocks[3].id, "b-Alone001");
  EXPECT_EQ(page.blocks[3].kind, BlockKind::Paragraph);
  EXPECT_EQ(page.blocks[3].content, "");
  EXPECT_TRUE(page.blocks[3].anchored);
  // The two folded anchor paragraphs take no positions, so this is 3 and not 5.
  EXPECT_EQ(page.blocks[3].position, 3u);
}

// The line with first key has a space in its key, so it is ordinary text and becomes the block
// that receives the pairs. The status paragraph and the owner list item then both fold into it, in
// source order, and disappear as blocks.
TEST(ParsePage, PropertyBlockGivesPairsToPreviousBlock) {
  ParsedPage page =
      parse_page("# H\n\nfirst key:: no\n\nstatus:: done\n- owner:: me [[Lost]]\n\nlast\n");
  ASSERT_EQ(page.blocks.size(), 3u);
  const ParsedBlock& first = page.blocks[1];
  EXPECT_EQ(first.content, "first key:: no");
  EXPECT_THAT(first.properties, ElementsAre(Pair("status", "done"), Pair("owner", "me [[Lost]]")));
  // The link inside the folded owner value remains as text in the property but yields no
  // reference.
  EXPECT_THAT(first.refs, IsEmpty());
  EXPECT_EQ(page.blocks[2].content, "last");
  // Positions are counted under the heading: the receiving paragraph is 0 and this one follows
  // directly.
  EXPECT_EQ(page.blocks[2].position, 1u);
}

// The soft break in the list item joins both lines into one, so due no longer starts a line and
// gives no property. The second text ends its first line with two spaces, a hard break, which
// keeps the lines apart and lets the pair be read.
TEST(ParsePage, PropertiesStayInContent) {
  ParsedPage page = parse_page("- task\n  due:: friday\n");
  ASSERT_EQ(page.blocks.size(), 1u);
  EXPECT_EQ(page.blocks[0].content, "task due:: friday");
  EXPECT_THAT(page.blocks[0].properties, IsEmpty());
  ParsedPage two_lines = parse_page("task  \ndue:: friday\n");
  EXPECT_THAT(two_lines.blocks[0].properties, ElementsAre(Pair("due", "friday")));
}

TEST(ParsePage, NoPropertyValueHoldsAnAnchor) {
  // The anchor at the end of the last line is the block's; one after an
  // earlier line's value is cut from that value.
  for (const char* text : {"type:: [[Feature]]\nplatforms:: [[All]] ^b-Prop0001\n",
                           "type:: [[Feature]] ^b-Prop0002\nplatforms:: [[All]]\n"}) {
    SCOPED_TRACE(text);
    const ParsedPage page = parse_page(text);
    ASSERT_EQ(page.blocks.size(), 1u);
    // A soft break is enough to separate the pairs here, unlike in the task item of the test
    // before, as each line is a property by itself.
    EXPECT_THAT(page.blocks[0].properties,
                ElementsAre(Pair("type", "[[Feature]]"), Pair("platforms", "[[All]]")));
  }
  EXPECT_TRUE(
      parse_page("type:: [[Feature]]\nplatforms:: [[All]] ^b-Prop0001\n").blocks[0].anchored);
}

TEST(ParsePage, AClosingFenceWithAnAnchorClosesTheBlock) {
  struct Case {
    const char* text;
    const char* code;
    // Null when the anchored line is code and the block therefore has no anchor.
    const char* id;
    const char* after;  // the block after the code, if any
  };
  // A closing fence needs the character of the opening one and at least its length. Five tildes
  // therefore close a block opened with four, and a tab before the anchor or a space after it does
  // no harm. Three backticks inside a block opened with four stay in the content, anchor text
  // included.
  const Case cases[] = {
      {"```py\nx=1\n``` ^b-abcdefgh\n\nafter para\n", "x=1", "b-abcdefgh", "after para"},
      {"~~~~\nx\n~~~~~ \t^b-abcdefgh \n\nafter\n", "x", "b-abcdefgh", "after"},
      {"> ```\n> x\n> ``` ^b-abcdefgh\n\nafter\n", "x", "b-abcdefgh", "after"},
      // A shorter fence, or one of the other character, is code.
      {"````\n``` ^b-abcdefgh\nmore\n````\n", "``` ^b-abcdefgh\nmore", nullptr, nullptr},
      {"```\n~~~ ^b-abcdefgh\nmore\n```\n", "~~~ ^b-abcdefgh\nmore", nullptr, nullptr},
      // Indented as code inside its container, the line is code too.
      {"```\nx\n    ``` ^b-abcdefgh\ny\n```\n", "x\n    ``` ^b-abcdefgh\ny", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedPage page = parse_page(c.text);
    const ParsedBlock* code = nullptr;
    for (const ParsedBlock& b : page.blocks) {
      // Takes the first code block by kind, not by index, since in the quoted case the quote comes
      // before it. The pointer refers into page.blocks, so page has to outlive its use.
      if (b.kind == BlockKind::Code && !code) code = &b;
    }
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->content, c.code);
    EXPECT_EQ(code->anchored, c.id != nullptr);
    if (c.id) {
      EXPECT_EQ(code->id, c.id);
    }
    if (c.after) {
      ASSERT_EQ(page.blocks.back().content, c.after);
      // Every case with a following block has three lines of code block and one blank line before
      // it.
      EXPECT_EQ(page.blocks.back().src_line, 5u);
    }
  }
}

// Reduced form of a block for the fence cases: it leaves out the tree fields and adds the anchor's
// id.
struct AnchoredShape {
  BlockKind kind;
  std::string content;
  std::string id;  // empty for a block without an anchor
  uint32_t src_line;
  bool operator==(const AnchoredShape&) const = default;
};

void PrintTo(const AnchoredShape& s, std::ostream* os) {
  *os << "{kind " << static_cast<int>(s.kind) << ", \"" << s.content << "\", id \"" << s.id
      << "\", line " << s.src_line << "}";
}

// Anchored fence lines in a row, each of which closes, opens or is code
// only by what the lines above it became: the first closes its block, so
// the second opens one (its anchor the opening fence's info) that a plain
// fence closes; inside a longer fence of tildes the shorter and the other
// character's lines are code, and a longer fence closes it.
TEST(ParsePage, AnchoredFenceLinesInARowReadByTheBlocksAboveThem) {
  using Block = AnchoredShape;
  struct Case {
    const char* text;
    std::vector<Block> blocks;
  };
  const Case cases[] = {
      {"```\na\n``` ^b-Close001\n``` ^b-Open0001\nb\n```\n~~~~\n``` ^b-Code0001\n"
       "~~~ ^b-Code0002\nc\n~~~~~ ^b-Close002\npara\n",
       {{C, "a", "b-Close001", 1},
        {C, "b", "b-Open0001", 4},
        {C, "``` ^b-Code0001\n~~~ ^b-Code0002\nc", "b-Close002", 7},
        {P, "para", "", 12}}},
      {"> ```\n> a\n> ``` ^b-Close001\n> ``` ^b-Open0001\n> b\n> ```\n> ~~~~\n"
       "> ``` ^b-Code0001\n> ~~~ ^b-Code0002\n> c\n> ~~~~~ ^b-Close002\n\npara\n",
       {{Q, "", "", 1},
        {C, "a", "b-Close001", 1},
        {C, "b", "b-Open0001", 4},
        {C, "``` ^b-Code0001\n~~~ ^b-Code0002\nc", "b-Close002", 7},
        {P, "para", "", 13}}},
      // A longer first fence leaves every anchored line above its closer
      // as code.
      {"````\na\n``` ^b-Close001\n``` ^b-Open0001\nb\n```` ^b-Close003\npara\n",
       {{C, "a\n``` ^b-Close001\n``` ^b-Open0001\nb", "b-Close003", 1}, {P, "para", "", 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Block> blocks;
    for (const ParsedBlock& b : parse_page(c.text).blocks) {
      // The generated id of a block without an anchor is replaced by an empty string, because it
      // differs at every parse and could not be listed in the table.
      blocks.push_back({b.kind, b.content, b.anchored ? b.id : "", b.src_line});
    }
    EXPECT_EQ(blocks, c.blocks);
  }
}

// Offsets count from the start of the content: the link begins after the four characters of "See
// ", is 14 long and ends at 18, and five more characters put the tag at 23. The link's target is
// still empty after parsing; only its raw text is recorded.
TEST(ParsePage, ReferencesCarryOffsetsAndBlockId) {
  ParsedPage page = parse_page("See [[Other Page]] and #tag ^b-Refs0001\n");
  ASSERT_EQ(page.blocks.size(), 1u);
  const auto& refs = page.blocks[0].refs;
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].kind, RefKind::PageLink);
  EXPECT_EQ(refs[0].raw_text, "[[Other Page]]");
  EXPECT_EQ(refs[0].src_offset, 4u);
  EXPECT_EQ(refs[0].target, "");
  EXPECT_EQ(refs[1].kind, RefKind::Tag);
  EXPECT_EQ(refs[1].src_offset, 23u);
  for (const Ref& r : refs) EXPECT_EQ(r.src_block, "b-Refs0001");
}

// Block 0 is the quote itself with no text of its own, so the code is block 1. The anchor belongs
// to the code and not to the quote around it.
TEST(ParsePage, AnchorAfterTheClosingFenceOfAQuotesCodeAnchorsIt) {
  ParsedPage page = parse_page("> ```\n> code\n> ``` ^b-Fence001\n\nafter\n");
  ASSERT_EQ(page.blocks.size(), 3u);
  EXPECT_EQ(page.blocks[1].kind, BlockKind::Code);
  EXPECT_EQ(page.blocks[1].content, "code");
  EXPECT_EQ(page.blocks[1].id, "b-Fence001");
  EXPECT_TRUE(page.blocks[1].anchored);
  EXPECT_EQ(page.blocks[2].content, "after");
}

// The parser neither renames nor rejects a repeated anchor, so code that uses ids as keys can't
// rely on them being unique within a page.
TEST(ParsePage, SameAnchorTwiceGivesSameId) {
  ParsedPage page = parse_page("one ^b-Same0001\n\ntwo ^b-Same0001\n");
  ASSERT_EQ(page.blocks.size(), 2u);
  EXPECT_EQ(page.blocks[0].id, "b-Same0001");
  EXPECT_EQ(page.blocks[1].id, "b-Same0001");
}

// Only anchored blocks keep their identity between two parses of the same text. A generated id has
// the same length as b-Fixed001, 10 characters, so the anchored flag and not the look of the id
// tells the two kinds apart. One unanchored block is enough to set has_unanchored_blocks.
TEST(ParsePage, UnanchoredIdsAreFreshAtEveryParse) {
  const char* text = "one\n\ntwo ^b-Fixed001\n";
  ParsedPage first = parse_page(text);
  ParsedPage second = parse_page(text);
  ASSERT_EQ(first.blocks.size(), 2u);
  EXPECT_NE(first.blocks[0].id, second.blocks[0].id);
  EXPECT_EQ(first.blocks[0].id.size(), 10u);
  EXPECT_FALSE(first.blocks[0].anchored);
  EXPECT_EQ(first.blocks[1].id, second.blocks[1].id);
  EXPECT_TRUE(first.has_unanchored_blocks);
}

// A line of dashes under text makes a level 2 heading, which nests under the level 1 heading
// before it just as one written with hashes would. The paragraph then belongs to the nearest
// heading, index 1, and has no level.
TEST(ParsePage, HeadingLevelsRecorded) {
  ParsedPage page = parse_page("# One\n\nSetext\n------\n\npara\n");
  ASSERT_EQ(page.blocks.size(), 3u);
  EXPECT_EQ(page.blocks[0].heading_level, 1);
  EXPECT_EQ(page.blocks[1].heading_level, 2);
  EXPECT_EQ(page.blocks[1].parent, 0u);
  EXPECT_EQ(page.blocks[2].heading_level, std::nullopt);
  EXPECT_EQ(page.blocks[2].parent, 1u);
}

// cmark-gfm switches the inline characters of its extensions on and off in a
// table shared by the whole process, once per parse; concurrent parses must
// still all see strikethrough.
TEST(ParsePage, ConcurrentParsesAgree) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "a ~b~ c\n\n";
  // Threads only count mismatches and the one expectation runs after the joins, so a failure is
  // reported once and not from many threads.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Captures text and wrong by reference, which is sound only because the threads are joined
    // before either goes out of scope. The text is only read, so sharing it needs no lock.
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        for (const ParsedBlock& b : parse_page(text).blocks) {
          // Strikethrough is written back with two tildes even if the source had one, so a parse
          // that missed the extension would leave ~b~ and be counted. Together the threads compare
          // 4 * 50 * 200 = 40000 blocks.
          if (b.content != "a ~~b~~ c") ++wrong;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace wiki
