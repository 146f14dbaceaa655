// The structure commands in process: their argument checks, which come
// before the engine is opened, and what each passes on and answers.
#include "wiki_commands/structure_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_command.h"
#include "support/index_fixture.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/records/upsert_outcome.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Runs the outline, backlinks, graph and neighbors commands by name with JSON arguments and
// compares what they reply, errors included. The fixture is built from the structure command
// entries; page() writes a Markdown file and indexes it, and run() then queries that same index.
// Tests that need data therefore call page() before run(). The argument test instead supplies its
// own context, whose engine getter counts its calls and fails, which separates a refusal made
// before the engine is asked for from one made after.
class StructureCommands : public testing::CommandFixture {
 protected:
  StructureCommands() : CommandFixture(structure_command_entries()) {}

  // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper: the
  // calling test carries on with the page not indexed.
  void page(const std::string& rel, const std::string& text) const {
    auto indexed = upsert_page(index(), write(rel, text));
    ASSERT_TRUE(indexed.ok()) << indexed.error().display();
  }

  // Keeps reply order and repeats, so comparing the vectors also checks how the nodes are ordered,
  // and size() counts the nodes.
  std::vector<std::string> node_ids(const std::string& reply) const {
    std::vector<std::string> ids;
    // The parsed value needs a name of its own: looping over a member of a temporary would leave
    // the loop reading a destroyed value.
    const JsonValue graph = JsonValue::parse(reply);
    for (const JsonValue& node : graph["nodes"]) ids.push_back(node["id"].get<std::string>());
    return ids;
  }
};

// `shown` is the whole expected reply; the table of accepted arguments leaves it empty because one
// reply fits all its rows.
struct Case {
  const char* command;
  JsonValue arguments;
  std::string shown;
};

TEST_F(StructureCommands, RefusedArgumentsNeverOpenTheEngine) {
  // Declared before the context, since the getter keeps a reference to it and raises it before
  // failing.
  int opens = 0;
  CommandContext unopenable(
      [&opens]() -> Result<const WikiIndex*, std::string> {
        ++opens;
        return failure(std::string("failed to open wiki index: Io(\"x\")"));
      },
      [this]() -> WikiResult<fs::path> { return root(); });
  // The number rows sit just outside u32: -1 below it and 4294967296, which is 2^32, one above its
  // maximum. A scope's outer slashes are gone from the error text, so "//pages/../x//" is reported
  // as pages/../x.
  const std::vector<Case> cases = {
      {"wiki_outline", JsonValue::object(),
       "error: invalid args `page` for command `wiki_outline`: command wiki_outline missing "
       "required key page"},
      {"wiki_outline",
       {{"page", 7}},
       "error: invalid args `page` for command `wiki_outline`: invalid type: integer `7`, "
       "expected a string"},
      {"wiki_outline", {{"page", "../a.md"}}, "error: other: invalid page path: ../a.md"},
      {"wiki_outline",
       {{"page", "notes.txt"}},
       "error: other: page must be a markdown file: notes.txt"},
      {"wiki_backlinks", JsonValue::object(),
       "error: invalid args `target` for command `wiki_backlinks`: command wiki_backlinks "
       "missing required key target"},
      {"wiki_backlinks",
       {{"target", nullptr}},
       "error: invalid args `target` for command `wiki_backlinks`: invalid type: null, "
       "expected a string"},
      {"wiki_graph",
       {{"scope", true}},
       "error: invalid args `scope` for command `wiki_graph`: invalid type: boolean `true`, "
       "expected a string"},
      {"wiki_graph", {{"scope", "../x"}}, "error: invalid wiki graph scope: ../x"},
      {"wiki_graph", {{"scope", "//pages/../x//"}}, "error: invalid wiki graph scope: pages/../x"},
      {"wiki_neighbors", JsonValue::object(),
       "error: invalid args `id` for command `wiki_neighbors`: command wiki_neighbors missing "
       "required key id"},
      {"wiki_neighbors",
       {{"id", "b-1"}, {"depth", -1}},
       "error: invalid args `depth` for command `wiki_neighbors`: invalid value: integer `-1`, "
       "expected u32"},
      {"wiki_neighbors",
       {{"id", "b-1"}, {"depth", 2}, {"limit", "120"}},
       "error: invalid args `limit` for command `wiki_neighbors`: invalid type: string "
       "\"120\", expected u32"},
      {"wiki_neighbors",
       {{"id", "b-1"}, {"limit", 4294967296}},
       "error: invalid args `limit` for command `wiki_neighbors`: invalid value: integer "
       "`4294967296`, expected u32"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::run_command(structure_command_entries(), unopenable, c.command, c.arguments),
              c.shown)
        << c.command << " " << c.arguments.dump();
  }
  // One total covers the table: a single opening by any row would make it nonzero, even if that
  // row's reply still matched.
  EXPECT_EQ(opens, 0);
  // Accepted arguments reach the engine handle, whose failure is the reply.
  const std::vector<Case> accepted = {
      {"wiki_outline", {{"page", "pages/a.md"}}, ""},
      {"wiki_backlinks", {{"target", ""}}, ""},
      {"wiki_graph", {{"scope", "/"}}, ""},
      {"wiki_graph", {{"scope", nullptr}}, ""},
      {"wiki_neighbors", {{"id", "x"}, {"depth", nullptr}}, ""},
  };
  // Null passes for the optional scope and depth, though it was refused for the required target.
  // An empty target passes too, as it is a string.
  for (const Case& c : accepted) {
    EXPECT_EQ(testing::run_command(structure_command_entries(), unopenable, c.command, c.arguments),
              "error: failed to open wiki index: Io(\"x\")")
        << c.command;
  }
  // Five rows with one opening each, counted on from 0; a command asking for the engine twice
  // would break this.
  EXPECT_EQ(opens, 5);
}

// An unknown page is no error: the reply is an empty paragraph block at depth 0 that carries the
// requested path as its page_id.
TEST_F(StructureCommands, OutlineOfAPageTheIndexDoesNotKnow) {
  EXPECT_EQ(run("wiki_outline", {{"page", "pages/none.md"}}),
            "{\"block\":{\"id\":\"\",\"page_id\":\"pages/none.md\",\"parent_id\":null,"
            "\"position\":0,\"depth\":0,\"kind\":\"paragraph\",\"heading_level\":null,"
            "\"code_lang\":null,\"media_path\":null,\"content\":\"\",\"src_line\":0,"
            "\"created_at\":0,\"updated_at\":0,\"children\":[],\"properties\":[],\"refs\":[],"
            "\"meta\":null},\"children\":[]}");
}

TEST_F(StructureCommands, GraphScopeIsCheckedTrimmedButPassedAsSent) {
  page("sources/s.md", "Cites [[pages/p]] ^b-ssssssss\n");
  page("pages/p.md", "Plain ^b-pppppppp\n");
  page("sourcesx/t.md", "Other ^b-tttttttt\n");
  // pages/p.md lies outside the scope but is there because sources/s.md links to it. It comes
  // after the pages matching the prefix, while the unscoped graph below lists it first.
  EXPECT_EQ(node_ids(run("wiki_graph", {{"scope", "sources/"}})),
            (std::vector<std::string>{"sources/s.md", "pages/p.md"}));
  // Without the slash the prefix takes the other folder too.
  EXPECT_EQ(node_ids(run("wiki_graph", {{"scope", "sources"}})),
            (std::vector<std::string>{"sources/s.md", "sourcesx/t.md", "pages/p.md"}));
  const std::string whole = run("wiki_graph");
  EXPECT_EQ(run("wiki_graph", {{"scope", ""}}), whole);
  EXPECT_EQ(run("wiki_graph", {{"scope", nullptr}}), whole);
  EXPECT_EQ(node_ids(whole),
            (std::vector<std::string>{"pages/p.md", "sources/s.md", "sourcesx/t.md"}));
  // The check drops outer slashes; the engine's prefix keeps them.
  EXPECT_EQ(run("wiki_graph", {{"scope", "/sources/"}}), "{\"nodes\":[],\"edges\":[]}");
}

TEST_F(StructureCommands, NeighborsPassDepthAndLimitOnForTheEngineToBound) {
  std::string text;
  // The blank line makes each item a paragraph of its own; without it Markdown would join all
  // twenty into one.
  for (int i = 0; i < 20; ++i) text += "Item " + std::to_string(i) + " #topic\n\n";
  page("pages/many.md", text);
  // The items carry no written anchor, so their ids are not known here and only the number of
  // nodes is compared.
  struct Bound {
    JsonValue arguments;
    size_t nodes;
  };
  // An id without relations still yields 1 node, so 21 fits twenty items plus the node asked for.
  // A limit of 5 gives 10 nodes and depth 0 still reaches the items: the command forwards both
  // values and the engine raises them.
  const std::vector<Bound> bounds = {
      {{{"id", "topic"}}, 21},
      {{{"id", "topic"}, {"limit", 5}}, 10},
      {{{"id", "topic"}, {"limit", 1000}, {"depth", 0}}, 21},
      {{{"id", "nothing"}, {"limit", nullptr}}, 1},
  };
  for (const Bound& b : bounds) {
    EXPECT_EQ(node_ids(run("wiki_neighbors", b.arguments)).size(), b.nodes) << b.arguments.dump();
  }
}

TEST_F(StructureCommands, BacklinksListTheReferencesAsWritten) {
  // The trailing ^b- anchors fix the block ids, which lets the reference and the checks name them.
  page("pages/a.md", "Here ^b-aaaaaaaa\n");
  page("pages/b.md", "# B\n\nSee ((b-aaaaaaaa)) ^b-bbbbbbbb\n");
  const JsonValue links = JsonValue::parse(run("wiki_backlinks", {{"target", "b-aaaaaaaa"}}));
  // Asserted, not just expected, because the lines below index the first element.
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0]["page_title"], "B");
  EXPECT_EQ(links[0]["kind"], "block_ref");
  EXPECT_EQ(links[0]["raw_text"], "((b-aaaaaaaa))");
  EXPECT_EQ(links[0]["src_block"]["id"], "b-bbbbbbbb");
  // A target that nothing refers to gives an empty list, not an error.
  EXPECT_EQ(run("wiki_backlinks", {{"target", "b-nothing1"}}), "[]");
}

}  // namespace
}  // namespace wiki
