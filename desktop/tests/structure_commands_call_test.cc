// The outline, backlink, graph and neighbourhood commands driven through
// `diduraziv call` on page files written beside it, as a script would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

// Checks what the structure commands answer for three small pages that refer to one another. The
// pages are written as plain files before each test, with fixed block ids, so the expected replies
// can be spelled out in full. Replies come back as text from ok(); json() parses them and ids()
// reduces a list to one field, while fails() supplies the message of a refused command. Raw text
// is compared where the order and null values of the fields matter too.
class StructureCommandsCall : public testing::CallWiki {
 protected:
  void SetUp() override {
    // The list item b-aaaaaaa2 is the centre of the tests: it links to pages/b and holds a tag,
    // pages/b.md refers to it by bare id, and sources/c.md cites it through its page.
    write_outside("pages/a.md", "# Alpha ^b-aaaaaaa1\n\n- To [[pages/b]] #topic ^b-aaaaaaa2\n");
    write_outside("pages/b.md", "# Beta ^b-bbbbbbb1\n\nBack to ((b-aaaaaaa2)) ^b-bbbbbbb2\n");
    write_outside("sources/c.md", "Cites [[pages/a#^b-aaaaaaa2]] ^b-ccccccc1\n");
  }

  JsonValue json(const std::string& command, const std::string& arguments = "") const {
    return JsonValue::parse(ok(command, arguments));
  }

  // Keeps the order of the reply, so comparing the result also checks the order of the nodes.
  static std::vector<std::string> ids(const JsonValue& list, const char* key = "id") {
    std::vector<std::string> out;
    for (const JsonValue& item : list) out.push_back(item[key].get<std::string>());
    return out;
  }
};

TEST_F(StructureCommandsCall, OutlineIsThePageTreeUnderARootForThePage) {
  const JsonValue root = json("wiki_outline", R"({"page":"pages/a.md"})");
  // The root stands for the page, not for a block in it: its id is empty and its content is the
  // page's title.
  EXPECT_EQ(root["block"]["id"], "");
  EXPECT_EQ(root["block"]["content"], "Alpha");
  ASSERT_EQ(root["children"].size(), 1u);
  const JsonValue& heading = root["children"][0];
  EXPECT_EQ(heading["block"]["id"], "b-aaaaaaa1");
  // The list item hangs under the heading, not beside it, because it follows the heading in the
  // page.
  ASSERT_EQ(heading["children"].size(), 1u);
  EXPECT_EQ(heading["children"][0]["block"]["id"], "b-aaaaaaa2");
  EXPECT_EQ(heading["children"][0]["children"], JsonValue::array());

  // A page that does not exist is no error: it gives a bare root with empty content and no
  // children.
  const JsonValue unknown = json("wiki_outline", R"({"page":"pages/none.md"})");
  EXPECT_EQ(unknown["block"]["page_id"], "pages/none.md");
  EXPECT_EQ(unknown["block"]["content"], "");
  EXPECT_EQ(unknown["children"], JsonValue::array());
}

TEST_F(StructureCommandsCall, BacklinksOfABlockFromEveryPage) {
  // In the order the pages were indexed, which the test does not fix.
  JsonValue links = json("wiki_backlinks", R"({"target":"b-aaaaaaa2"})");
  ASSERT_EQ(links.size(), 2u);
  // Puts the bare reference from pages/b.md first, so the checks below hold for either order.
  if (links[0]["raw_text"] != "((b-aaaaaaa2))") std::swap(links[0], links[1]);
  EXPECT_EQ(links[0]["raw_text"], "((b-aaaaaaa2))");
  EXPECT_EQ(links[0]["page_title"], "Beta");
  EXPECT_EQ(links[0]["kind"], "block_ref");
  EXPECT_EQ(links[1]["raw_text"], "[[pages/a#^b-aaaaaaa2]]");
  // sources/c.md has no heading, so its title is the file name without its extension.
  EXPECT_EQ(links[1]["page_title"], "c");
  EXPECT_EQ(links[1]["src_block"]["id"], "b-ccccccc1");
  // In an SQL LIKE pattern "_" matches any one character, so this id would match b-aaaaaaa2; the
  // empty list shows that it is taken literally.
  EXPECT_EQ(ok("wiki_backlinks", R"({"target":"b-_aaaaaa2"})"), "[]");
}

TEST_F(StructureCommandsCall, GraphOfTheWikiAndOfAFolder) {
  const JsonValue whole = json("wiki_graph");
  // Pages come first, then the targets that are not pages. The bare ((b-aaaaaaa2)) is named after
  // the page it is written in and the link in sources/c.md after the page it cites, so one block
  // appears as two nodes.
  EXPECT_EQ(ids(whole["nodes"]),
            (std::vector<std::string>{"pages/a.md", "pages/b.md", "sources/c.md", "topic",
                                      "pages/b.md#b-aaaaaaa2", "pages/a.md#b-aaaaaaa2"}));
  // One edge per reference: the page link and the tag in pages/a.md, the block reference in
  // pages/b.md and the citation in sources/c.md.
  ASSERT_EQ(whole["edges"].size(), 4u);
  const std::string text = ok("wiki_graph");
  EXPECT_NE(text.find(R"({"source":"pages/a.md","target":"pages/b.md","kind":"page_link",)"
                      R"("raw_text":"[[pages/b]]","src_block_id":"b-aaaaaaa2",)"
                      R"("src_page":"pages/a.md","src_line":3})"),
            std::string::npos)
      << text;
  // An empty scope must give the same reply as no scope, byte for byte.
  EXPECT_EQ(ok("wiki_graph", R"({"scope":""})"), text);

  // The scope limits whose references are followed, not where they lead: the cited block under
  // pages/ is still a node.
  const JsonValue sources = json("wiki_graph", R"({"scope":"sources/"})");
  EXPECT_EQ(ids(sources["nodes"]),
            (std::vector<std::string>{"sources/c.md", "pages/a.md#b-aaaaaaa2"}));
}

TEST_F(StructureCommandsCall, NeighborsAroundABlock) {
  const JsonValue graph = json("wiki_neighbors", R"({"id":"b-aaaaaaa2","depth":1,"limit":120})");
  // The references it holds by kind, then the two that point at it (the
  // second one through its page part and "#").
  std::vector<std::string> reached = ids(graph["nodes"]);
  ASSERT_EQ(reached.size(), 5u);
  // The first three have a fixed order and stay as they came; only the two blocks that point here
  // are sorted, as their order is not fixed.
  std::sort(reached.begin() + 3, reached.end());
  EXPECT_EQ(reached, (std::vector<std::string>{"b-aaaaaaa2", "pages/b.md", "topic", "b-bbbbbbb2",
                                               "b-ccccccc1"}));
  const std::string text = ok("wiki_neighbors", R"({"id":"b-aaaaaaa2","depth":1,"limit":120})");
  EXPECT_NE(text.find(R"({"id":"topic","label":"topic","kind":"tag","verification":null,)"
                      R"("review_risk":false})"),
            std::string::npos)
      << text;
  // Depth and limit are left out here, so they must be optional. A "contains" edge comes from the
  // page's structure and not from a written reference, so its text, block and line are null.
  const std::string page = ok("wiki_neighbors", R"({"id":"pages/a.md"})");
  EXPECT_NE(page.find(R"("edges":[{"source":"pages/a.md","target":"b-aaaaaaa1","kind":"contains",)"
                      R"("raw_text":null,"src_block_id":null,"src_page":"pages/a.md",)"
                      R"("src_line":null})"),
            std::string::npos)
      << page;
}

TEST_F(StructureCommandsCall, WrongArgumentsAreRefusedWithTheirMessage) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* message;
  };
  // Wrong types and missing keys name the argument and the command, while a string that is no
  // acceptable path or scope gets a message of its own. A depth of 1.5 is refused, not rounded.
  const Case cases[] = {
      {"wiki_outline", R"({"page":["pages/a.md"]})",
       "invalid args `page` for command `wiki_outline`: invalid type: sequence, expected a "
       "string"},
      {"wiki_outline", R"({"page":"/etc/a.md"})", "other: invalid page path: /etc/a.md"},
      {"wiki_backlinks", R"({"target":{"id":"b-1"}})",
       "invalid args `target` for command `wiki_backlinks`: invalid type: map, expected a "
       "string"},
      {"wiki_backlinks", "{}",
       "invalid args `target` for command `wiki_backlinks`: command wiki_backlinks missing "
       "required key target"},
      {"wiki_graph", R"({"scope":5})",
       "invalid args `scope` for command `wiki_graph`: invalid type: integer `5`, expected a "
       "string"},
      {"wiki_graph", R"({"scope":"sources/../.."})", "invalid wiki graph scope: sources/../.."},
      {"wiki_neighbors", R"({"id":"b-aaaaaaa2","depth":1.5})",
       "invalid args `depth` for command `wiki_neighbors`: invalid type: floating point `1.5`, "
       "expected u32"},
      {"wiki_neighbors", R"({"id":3})",
       "invalid args `id` for command `wiki_neighbors`: invalid type: integer `3`, expected a "
       "string"},
  };
  // The whole message has to match; a mismatch is reported with its command and the remaining
  // cases still run.
  for (const Case& c : cases) EXPECT_EQ(fails(c.command, c.arguments), c.message) << c.command;
}

}  // namespace
}  // namespace wiki
