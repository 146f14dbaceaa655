/*
 * Checks render_block_markdown, which turns a WriteBlockOp and its children into markdown where
 * blocks end in "^" and their id. The caller passes the id of the top block, while split-off
 * paragraphs and children get fresh ids that change from call to call. Expected texts are
 * therefore compared in two ways: directly where just the given id can occur, and through named()
 * where fresh ids occur, which replaces them by stable names.
 */
#include "edit/block_render.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <map>
#include <string>
#include <vector>

namespace wiki {
namespace {

constexpr char kId[] = "b-GIVEN000";

// The rendered text with every fresh id named by its order of first
// appearance ("b-F1", "b-F2", ...), and the ids under the same names.
struct Named {
  std::string markdown;
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> child_ids;
};

// Names are handed out in the order ids occur in the text, so comparing the id lists afterwards
// also checks that they follow that order.
Named named(const RenderedBlock& r) {
  std::map<std::string, std::string> names;
  std::string out;
  re2::StringPiece input(r.markdown);
  std::string id;
  // The s flag lets the lazy head run across line feeds. Without it the loop would stop at the
  // first id that has a line break before it.
  const re2::RE2 pattern("(?s)(.*?)(b-[A-Za-z0-9]{8})");
  std::string head;
  while (re2::RE2::Consume(&input, pattern, &head, &id)) {
    out += head;
    if (id == kId) {
      out += id;
      continue;
    }
    // The new name is built before the insertion, so the first id becomes b-F1. An id seen again
    // keeps its first name, because emplace doesn't overwrite.
    auto [it, fresh] = names.emplace(id, "b-F" + std::to_string(names.size() + 1));
    out += it->second;
  }
  out += std::string(input);
  // An id that is listed but missing from the markdown becomes an empty string here, so the
  // comparison with the expected names fails.
  auto name = [&](const std::string& i) { return i == kId ? i : names[i]; };
  Named n{out, {}, {}};
  for (const std::string& i : r.ids) n.ids.push_back(name(i));
  for (const auto& entry : r.child_ids) {
    n.child_ids.emplace_back();
    for (const std::string& i : entry) n.child_ids.back().push_back(name(i));
  }
  return n;
}

WriteBlockOp block(BlockKind kind, std::string content) {
  WriteBlockOp op;
  op.kind = kind;
  op.content = std::move(content);
  return op;
}

WriteBlockOp with_level(WriteBlockOp op, int level) {
  // The cast keeps the low eight bits, so levels must stay within 0 to 255.
  op.heading_level = static_cast<uint8_t>(level);
  return op;
}

TEST(BlockRender, EveryKindByItsTemplate) {
  WriteBlockOp code = block(BlockKind::Code, "  x = 1\n");
  code.code_lang = "py";
  WriteBlockOp image = block(BlockKind::Image, " alt ");
  image.media_path = "pic.assets/a.png";
  struct Case {
    const char* name;
    WriteBlockOp op;
    const char* indent;
    std::string markdown;
  };
  // A missing level and level 0 both give one "#", and level 9 is held at six. In the table case
  // just the first line and the anchor line get the indent.
  const std::vector<Case> cases = {
      {"heading without level", block(BlockKind::Heading, " Title "), "", "# Title ^b-GIVEN000\n"},
      {"heading level 0", with_level(block(BlockKind::Heading, "T"), 0), "", "# T ^b-GIVEN000\n"},
      {"heading level 3", with_level(block(BlockKind::Heading, "T"), 3), "", "### T ^b-GIVEN000\n"},
      {"heading level 9", with_level(block(BlockKind::Heading, "T"), 9), "",
       "###### T ^b-GIVEN000\n"},
      {"paragraph", block(BlockKind::Paragraph, "  text  "), "  ", "  text ^b-GIVEN000\n"},
      {"list item", block(BlockKind::ListItem, "item"), "", "- item ^b-GIVEN000\n"},
      // The code stays as given, unindented; a final line feed in it
      // leaves an empty line before the closing fence.
      {"code", code, "    ", "    ```py\n  x = 1\n\n    ```\n    ^b-GIVEN000\n"},
      {"code without language", block(BlockKind::Code, "x"), "", "```\nx\n```\n^b-GIVEN000\n"},
      {"quote", block(BlockKind::Quote, "a\nb"), "", "> a\n> b ^b-GIVEN000\n"},
      {"empty quote", block(BlockKind::Quote, ""), "", ""},
      {"table", block(BlockKind::Table, "| a |\n|---|"), "  ", "  | a |\n|---|\n  ^b-GIVEN000\n"},
      {"image", image, "", "![alt](pic.assets/a.png) ^b-GIVEN000\n"},
      {"image without path", block(BlockKind::Image, "alt"), "", "![alt]() ^b-GIVEN000\n"},
      {"math", block(BlockKind::Math, " x^2 "), "", "$$\nx^2\n$$ ^b-GIVEN000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderedBlock r = render_block_markdown(kId, c.op, c.indent);
    EXPECT_EQ(r.markdown, c.markdown);
    // This holds for the empty quote as well: it renders no text at all, yet the given id is still
    // reported.
    EXPECT_EQ(r.ids, std::vector<std::string>{kId});
    EXPECT_TRUE(r.child_ids.empty());
  }
}

TEST(BlockRender, ParagraphsOfSeveralLinesBecomeSeveralBlocks) {
  struct Case {
    const char* content;
    std::string markdown;
    std::vector<std::string> ids;
  };
  // The given id stays with the leading paragraph if there is one. For "- x\n- y" it goes to the
  // last item, so it comes second in ids. A single line feed doesn't split, and several empty
  // lines count as one break.
  const std::vector<Case> cases = {
      {"a\n\nb", "a ^b-GIVEN000\n\nb ^b-F1\n\n", {kId, "b-F1"}},
      {"intro\n- x\n- y", "intro ^b-GIVEN000\n\n- x ^b-F1\n- y ^b-F2\n\n", {kId, "b-F1", "b-F2"}},
      {"- x\n- y", "- x ^b-F1\n- y ^b-GIVEN000\n\n", {"b-F1", kId}},
      {"one\ntwo  \n\n\n  three", "one\ntwo ^b-GIVEN000\n\nthree ^b-F1\n\n", {kId, "b-F1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const Named r = named(render_block_markdown(kId, block(BlockKind::Paragraph, c.content), ""));
    EXPECT_EQ(r.markdown, c.markdown);
    EXPECT_EQ(r.ids, c.ids);
  }
}

TEST(BlockRender, PropertiesFollowAfterAnEmptyLine) {
  WriteBlockOp op = block(BlockKind::Paragraph, "text");
  op.properties = {{"key", "value"}, {"owner", " me "}};
  // Property values are written untrimmed: " me " after "owner:: " leaves two spaces before it and
  // one behind.
  EXPECT_EQ(render_block_markdown(kId, op, "").markdown,
            "text ^b-GIVEN000\n\nkey:: value\n\nowner::  me \n\n");
  // A split paragraph already ends with an empty line.
  op.content = "a\n\nb";
  op.properties = {{"k", "v"}};
  EXPECT_EQ(named(render_block_markdown(kId, op, "")).markdown,
            "a ^b-GIVEN000\n\nb ^b-F1\n\nk:: v\n\n");
}

TEST(BlockRender, ChildrenAreIndentedUnlessUnderHeadingImageOrMath) {
  WriteBlockOp grandchild = block(BlockKind::ListItem, "g");
  WriteBlockOp child = block(BlockKind::ListItem, "c");
  child.children = {grandchild, grandchild};
  WriteBlockOp item = block(BlockKind::ListItem, "p");
  item.children = {child};
  const Named list = named(render_block_markdown(kId, item, ""));
  EXPECT_EQ(list.markdown, "- p ^b-GIVEN000\n  - c ^b-F1\n    - g ^b-F2\n    - g ^b-F3\n");
  // One entry per direct child, holding the child's id followed by those of its descendants. The
  // same grandchild used twice gets two ids.
  EXPECT_EQ(list.child_ids, (std::vector<std::vector<std::string>>{{"b-F1", "b-F2", "b-F3"}}));

  for (BlockKind kind : {BlockKind::Heading, BlockKind::Image, BlockKind::Math}) {
    WriteBlockOp parent = block(kind, "x");
    parent.children = {block(BlockKind::Paragraph, "under")};
    const Named r = named(render_block_markdown(kId, parent, "  "));
    // The line feed in the search text pins the indent: a child moved in to four spaces would not
    // match.
    EXPECT_NE(r.markdown.find("\n  under ^b-F1\n"), std::string::npos) << r.markdown;
  }
}

TEST(BlockRender, FreshIdsDifferFromCallToCall) {
  WriteBlockOp op = block(BlockKind::Paragraph, "a\n\nb");
  // Index 1 is the split-off paragraph; index 0 is the given id and would be equal in both calls.
  EXPECT_NE(render_block_markdown(kId, op, "").ids[1], render_block_markdown(kId, op, "").ids[1]);
}

}  // namespace
}  // namespace wiki
