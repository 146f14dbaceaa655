/*
 * Runs the parsers of inline wiki syntax over tables of short texts and compares what they return
 * exactly. The scanner finds references in running text and reports each with its kind, raw text
 * and byte offset; the link target parser takes the text between the brackets and splits it into
 * page, anchor and heading. The property, media and math parsers take a line or block and give no
 * value when it lacks their form. The tests share no state, and a failing row is labelled by its
 * name or its input.
 */
#include "wiki_engine/syntax/inline_refs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wiki {
namespace {

// Holds the three parts of a reference that the scan tests compare, so a table row can be written
// as a plain brace list.
struct Expected {
  RefKind kind;
  std::string raw_text;
  // Counted in bytes from the start of the text, not in characters.
  size_t offset;
};

std::vector<Expected> scanned(std::string_view text) {
  std::vector<Expected> out;
  for (auto& r : scan_inline_refs(text)) out.push_back({r.kind, r.raw_text, r.offset});
  return out;
}

// Comparing two vectors of Expected needs this operator; the order of the references therefore
// counts as well.
bool operator==(const Expected& a, const Expected& b) {
  return a.kind == b.kind && a.raw_text == b.raw_text && a.offset == b.offset;
}

// GoogleTest finds this by argument-dependent lookup and uses it for failure messages, where it
// would otherwise print raw bytes.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << "kind " << static_cast<int>(e.kind) << " '" << e.raw_text << "' @" << e.offset;
}

struct ScanCase {
  const char* name;
  std::string text;
  std::vector<Expected> refs;
};

TEST(ScanInlineRefs, Table) {
  using K = RefKind;
  // References come out in text order and do not overlap: whatever lies inside a link or embed
  // belongs to it, so [[P #tag]] is one Heading and no Tag. A fragment sets the kind: "#^" makes a
  // link a BlockRef, other text makes it a Heading, and an empty one leaves a PageLink. In the
  // last row the accented letter takes 2 bytes and the ideograph 3, which puts [[P]] at 11 instead
  // of 8.
  const std::vector<ScanCase> cases = {
      {"link, block ref, tag",
       "see [[Page]] and ((b-AAAAAAAA)) #tag",
       {{K::PageLink, "[[Page]]", 4}, {K::BlockRef, "((b-AAAAAAAA))", 17}, {K::Tag, "#tag", 32}}},
      {"ordered by offset, not by pass",
       "#tag ((b-AAAAAAAA)) [[P]] ![[E]]",
       {{K::Tag, "#tag", 0},
        {K::BlockRef, "((b-AAAAAAAA))", 5},
        {K::PageLink, "[[P]]", 20},
        {K::Embed, "![[E]]", 26}}},
      {"embed is not a page link", "![[Page]]", {{K::Embed, "![[Page]]", 0}}},
      {"embed of anything", "![[P#^b-AAAAAAAA]]", {{K::Embed, "![[P#^b-AAAAAAAA]]", 0}}},
      {"block ref inside embed", "![[x ((b-AAAAAAAA))]]", {{K::Embed, "![[x ((b-AAAAAAAA))]]", 0}}},
      {"adjacent links: only the first", "[[A]][[B]]", {{K::PageLink, "[[A]]", 0}}},
      {"links apart: offsets of their brackets",
       "[[A]] [[B]]",
       {{K::PageLink, "[[A]]", 0}, {K::PageLink, "[[B]]", 6}}},
      {"character before link not included", "x[[A]]", {{K::PageLink, "[[A]]", 1}}},
      // A link holds no bracket and no line break, so an unclosed "[["
      // takes nothing from a link after it.
      {"no link across a line break", "a\n[[A\nB]]", {}},
      {"unclosed brackets before a link",
       "An unclosed [[ bracket. See [[b]] here.",
       {{K::PageLink, "[[b]]", 28}}},
      {"unclosed embed before a link", "![[x [[b]]", {{K::PageLink, "[[b]]", 5}}},
      {"brackets around a link", "[[[b]]]", {{K::PageLink, "[[b]]", 1}}},
      {"line break before an embed", "![[x\n![[y]]", {{K::Embed, "![[y]]", 5}}},
      {"anchor fragment", "[[P#^b-AAAAAAAA]]", {{K::BlockRef, "[[P#^b-AAAAAAAA]]", 0}}},
      {"heading fragment", "[[P#Intro]]", {{K::Heading, "[[P#Intro]]", 0}}},
      {"empty fragment", "[[P#]]", {{K::PageLink, "[[P#]]", 0}}},
      {"empty link", "[[]]", {}},
      {"bracket inside link", "[[a]b]]", {}},
      {"block ref inside link", "[[P ((b-AAAAAAAA))]]", {{K::PageLink, "[[P ((b-AAAAAAAA))]]", 0}}},
      {"tag inside link", "[[P #tag]]", {{K::Heading, "[[P #tag]]", 0}}},
      {"bad block ref id", "((b-AAAA)) ((B-AAAAAAAA))", {}},
      {"hash glued to letter", "a#tag", {}},
      {"hash glued to slash", "a/#tag", {}},
      {"hash before digit", "#1tag", {}},
      {"tag stops at comma", "#a/b-c_d, x", {{K::Tag, "#a/b-c_d", 0}}},
      {"tag stops at full stop", "end #done.", {{K::Tag, "#done", 4}}},
      {"tag after line feed", "a\n#tag", {{K::Tag, "#tag", 2}}},
      {"tag after no-break space", "a\u00A0#tag", {{K::Tag, "#tag", 3}}},
      {"consecutive tags", "#a #b", {{K::Tag, "#a", 0}, {K::Tag, "#b", 3}}},
      {"UTF-8 byte offsets",
       "h\u00E9llo \u4E16 [[P]] #t",
       {{K::PageLink, "[[P]]", 11}, {K::Tag, "#t", 17}}},
  };
  for (const auto& c : cases) EXPECT_EQ(scanned(c.text), c.refs) << c.name;
}

TEST(ScanInlineRefs, HostileInputIsScannedWhole) {
  // Many references check the claimed ranges often; unclosed brackets make
  // every search run to the end of the text. Both must stay linear.
  std::string many;
  // Each round adds a link, a block reference and a tag, so 100000 rounds must give 300000
  // references.
  for (int i = 0; i < 100000; ++i) many += "[[a]] ((b-AAAAAAAA)) #t ";
  // About a million of each opening bracket and no closing one, so there is nothing to find.
  const std::string unclosed = std::string(1 << 20, '[') + std::string(1 << 20, '(');
  std::string nested;
  // Only the last "[[x " can pair with the single "]]", since a link holds no bracket; one
  // reference is left.
  for (int i = 0; i < 100000; ++i) nested += "[[x ";
  nested += "]]";

  EXPECT_EQ(scan_inline_refs(many).size(), 300000u);
  EXPECT_TRUE(scan_inline_refs(unclosed).empty());
  EXPECT_EQ(scan_inline_refs(nested).size(), 1u);
}

// Missing and empty are different results here, which is why the three parts are optional strings.
struct LinkCase {
  std::string text;
  std::optional<std::string> page, anchor, heading;
};

TEST(ParseLinkTarget, Table) {
  const auto none = std::nullopt;
  // The first "#" splits page from fragment, so later ones stay in the heading: "P # Intro # more"
  // gives "Intro # more". Carets mark an anchor and are removed, and its text is not checked to be
  // a block id. Repeated ".md" endings go, but ".MD" stays. The text ".md" gives an empty page,
  // while blank text gives none.
  const std::vector<LinkCase> cases = {
      {"Page.md#^b-AAAAAAAA", "Page", "b-AAAAAAAA", none},
      {"#Heading", none, none, "Heading"},
      {"  Page  ", "Page", none, none},
      {"\u00A0Page\u3000", "Page", none, none},
      {"", none, none, none},
      {"   ", none, none, none},
      {"a.md.md", "a", none, none},
      {"a.MD", "a.MD", none, none},
      {".md", "", none, none},
      {"P#", "P", none, none},
      {"P # Intro # more", "P", none, "Intro # more"},
      {"P#^^ x ", "P", "x", none},
      {"P#^", "P", none, none},
      {"P#^not-an-id", "P", "not-an-id", none},
      {"dir/P.md # ^b-AAAAAAAA", "dir/P", "b-AAAAAAAA", none},
  };
  for (const auto& c : cases) {
    const LinkTarget t = parse_link_target(c.text);
    EXPECT_EQ(t.page, c.page) << c.text;
    EXPECT_EQ(t.anchor, c.anchor) << c.text;
    EXPECT_EQ(t.heading, c.heading) << c.text;
  }
}

TEST(ParsePropertyLine, Table) {
  using Props = std::vector<Property>;
  // A line must begin with a key, and a further key must follow white space: in the url row the
  // "a" before "::" follows a slash, so it stays in the value. One empty value rejects the line as
  // a whole, so "a:: 1 b::" yields nothing, not even a. The no-break space counts as white space.
  const std::vector<std::pair<std::string, std::optional<Props>>> cases = {
      {"key::", std::nullopt},
      {"key::   ", std::nullopt},
      {"", std::nullopt},
      {"no property here", std::nullopt},
      {"text key:: v", std::nullopt},
      {"1key:: v", std::nullopt},
      {"key:: value", Props{{"key", "value"}}},
      {"key :: value", Props{{"key", "value"}}},
      {"key::value", Props{{"key", "value"}}},
      {"  key:: value  ", Props{{"key", "value"}}},
      {"_k-1:: v", Props{{"_k-1", "v"}}},
      {"a:: 1 b:: 2", Props{{"a", "1"}, {"b", "2"}}},
      {"a:: b c::d", Props{{"a", "b"}, {"c", "d"}}},
      {"a:: x::y", std::nullopt},
      {"url:: http://x.org/a::b", Props{{"url", "http://x.org/a::b"}}},
      {"a:: one\u00A0b:: two", Props{{"a", "one"}, {"b", "two"}}},
      {"a:: 1 b::", std::nullopt},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(parse_property_line(line), expected) << line;
}

// Lines that are not properties are passed over without ending the search, and one line may add
// several pairs. Carriage returns do not end up in the values.
TEST(ParseBlockProperties, EveryPropertyLineInOrder) {
  EXPECT_EQ(parse_block_properties("first line\nstatus:: done\nlast line"),
            (std::vector<Property>{{"status", "done"}}));
  EXPECT_EQ(parse_block_properties("a:: 1\r\nnot one\r\nb:: 2 c:: 3\r\n"),
            (std::vector<Property>{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  EXPECT_TRUE(parse_block_properties("").empty());
}

TEST(ParseMediaLine, Table) {
  using Media = std::pair<std::string, std::string>;
  // The image must stand alone in its text. The first form takes a path with any ending but not an
  // empty one. The bracket form needs an image ending in lower case and takes its alt text from
  // the file name, after the last slash or backslash and without the last ending: archive.tar.svg
  // gives "archive.tar".
  const std::vector<std::pair<std::string, std::optional<Media>>> cases = {
      {"![](img/a.png)", Media{"", "img/a.png"}},
      {"  ![Alt text](a b.png)\n", Media{"Alt text", "a b.png"}},
      {"![x]()", std::nullopt},
      {"![](a.png) more", std::nullopt},
      {"![a](b)\n![c](d)", std::nullopt},
      {"![[assets/photo.png]]", Media{"photo", "assets/photo.png"}},
      {"![[assets/photo.PNG]]", std::nullopt},
      {"![[a\\b\\c.jpeg]]", Media{"c", "a\\b\\c.jpeg"}},
      {"![[archive.tar.svg]]", Media{"archive.tar", "archive.tar.svg"}},
      {"\u3000![[scan.tif]] ", Media{"scan", "scan.tif"}},
      {"![[a.png]] more", std::nullopt},
      {"![[note]]", std::nullopt},
      {"[[a.png]]", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_media_line(text), expected) << text;
}

TEST(ExtractMathBody, Table) {
  // Exactly two dollar signs are taken from each end, so "$$$ x $$$" keeps one on each side. A
  // block id may follow either marker and is not part of the body; if nothing else remains there
  // is no body. Lines are trimmed one by one, and blank lines between them are kept.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"$$ x^2 $$", "x^2"},
      {"  $$x$$  ", "x"},
      {"$$$$", std::nullopt},
      {"$$", std::nullopt},
      {"$$ x", std::nullopt},
      {"x $$", std::nullopt},
      {"$$ ^b-AAAAAAAA $$", std::nullopt},
      {"$$\na+b\n$$ ^b-AAAAAAAA", "a+b"},
      {"$$ ^b-AAAAAAAA\nE=mc^2\n$$", "E=mc^2"},
      {"$$^x$$", "^x"},
      {"$$$ x $$$", "$ x $"},
      {"$$\n  a \r\n  b\n$$", "a\nb"},
      {"$$\na\n\nb\n$$", "a\n\nb"},
      {"$$\nx ^b-AAAAAAAA\ny\n$$", "y"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(extract_math_body(text), expected) << text;
}

}  // namespace
}  // namespace wiki
