// The written forms of the structure reads: outline nodes, backlinks and
// the graph, every key present and absent values as null.
#include <gtest/gtest.h>

#include <string>

#include "wiki_engine/json/codec.h"
#include "wiki_engine/records/backlink.h"
#include "wiki_engine/records/graph.h"
#include "wiki_engine/records/outline_json.h"

namespace wiki {
namespace {

// Compares the JSON text written for outline nodes, backlinks and graphs with full literals, so a
// renamed, reordered or dropped key fails a test. The block tests build records from block_b1()
// and splice this constant, its expected text, into the larger literals. The two must change
// together: id, page_id, content and src_line are set there, and the remaining values here are the
// defaults of Block.
constexpr char kBlockB1[] =
    "{\"id\":\"b-1\",\"page_id\":\"a.md\",\"parent_id\":null,\"position\":0,\"depth\":0,"
    "\"kind\":\"paragraph\",\"heading_level\":null,\"code_lang\":null,\"media_path\":null,"
    "\"content\":\"one\",\"src_line\":3,\"created_at\":0,\"updated_at\":0,\"children\":[],"
    "\"properties\":[],\"refs\":[],\"meta\":null}";

// Leaves kind and the other fields unset, which is why the expected text shows "paragraph", zeros,
// nulls and empty lists.
Block block_b1() {
  Block block;
  block.id = "b-1";
  block.page_id = "a.md";
  block.content = "one";
  block.src_line = 3;
  return block;
}

// Serializes into a fresh string, so each comparison sees one value's text and nothing left from
// an earlier write.
template <typename T>
std::string written(const T& value) {
  std::string text;
  write_json_text(value, text);
  return text;
}

// Builds three levels: root, a child, and a leaf under that child. The nesting shows up in the
// node's own children key, while the children list inside each block stays empty because no test
// block sets it.
TEST(StructureJson, OutlineNodesNestInTheirChildren) {
  OutlineNode leaf{block_b1(), {}};
  OutlineNode root;
  root.block.page_id = "a.md";
  root.block.content = "Title";
  root.children.push_back(OutlineNode{block_b1(), {leaf}});
  const std::string root_block =
      "{\"id\":\"\",\"page_id\":\"a.md\",\"parent_id\":null,\"position\":0,\"depth\":0,"
      "\"kind\":\"paragraph\",\"heading_level\":null,\"code_lang\":null,\"media_path\":null,"
      "\"content\":\"Title\",\"src_line\":0,\"created_at\":0,\"updated_at\":0,\"children\":[],"
      "\"properties\":[],\"refs\":[],\"meta\":null}";
  EXPECT_EQ(written(root), "{\"block\":" + root_block + ",\"children\":[{\"block\":" + kBlockB1 +
                               ",\"children\":[{\"block\":" + kBlockB1 + ",\"children\":[]}]}]}");
  // The std::string wrapper is needed because two character arrays cannot be joined with +.
  EXPECT_EQ(written(OutlineNode{block_b1(), {}}),
            std::string("{\"block\":") + kBlockB1 + ",\"children\":[]}");
}

TEST(StructureJson, BacklinkWritesItsKindAsText) {
  const std::vector<Backlink> list = {{block_b1(), "Alpha", RefKind::PageLink, "[[a]]"}};
  EXPECT_EQ(written(list), std::string("[{\"src_block\":") + kBlockB1 +
                               ",\"page_title\":\"Alpha\",\"kind\":\"page_link\","
                               "\"raw_text\":\"[[a]]\"}]");
  EXPECT_EQ(written(std::vector<Backlink>{}), "[]");
}

TEST(StructureJson, GraphWritesEveryKeyWithNullForNone) {
  Graph graph;
  graph.nodes.push_back({"topic", "topic", "tag", std::nullopt, false});
  graph.nodes.push_back({"b-1", "one", "paragraph", "flagged", true});
  // Initializers follow the key order of the expected text, so the three empty values here are
  // raw_text, src_block_id and src_line. They must be written as null, not left out.
  graph.edges.push_back(
      {"a.md", "b-1", "contains", std::nullopt, std::nullopt, "a.md", std::nullopt});
  graph.edges.push_back({"b-1", "topic", "tag", "#topic", "b-1", "a.md", 3u});
  EXPECT_EQ(written(graph),
            "{\"nodes\":["
            "{\"id\":\"topic\",\"label\":\"topic\",\"kind\":\"tag\",\"verification\":null,"
            "\"review_risk\":false},"
            "{\"id\":\"b-1\",\"label\":\"one\",\"kind\":\"paragraph\","
            "\"verification\":\"flagged\",\"review_risk\":true}],"
            "\"edges\":["
            "{\"source\":\"a.md\",\"target\":\"b-1\",\"kind\":\"contains\",\"raw_text\":null,"
            "\"src_block_id\":null,\"src_page\":\"a.md\",\"src_line\":null},"
            "{\"source\":\"b-1\",\"target\":\"topic\",\"kind\":\"tag\",\"raw_text\":\"#topic\","
            "\"src_block_id\":\"b-1\",\"src_page\":\"a.md\",\"src_line\":3}]}");
  // An empty graph still writes both keys with empty arrays.
  EXPECT_EQ(written(Graph{}), "{\"nodes\":[],\"edges\":[]}");
}

}  // namespace
}  // namespace wiki
