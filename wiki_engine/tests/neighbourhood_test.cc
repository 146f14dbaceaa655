// The neighbourhood walk: what each expansion follows, how far and how wide
// it goes, and that cycles and very large pages end without repetition.
#include "wiki_engine/query/neighbourhood.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "support/graph_lines.h"
#include "wiki_engine/query/outline.h"
#include "wiki_engine/query/reference_graph.h"

namespace wiki {
namespace {

using testing::edge_lines;
using testing::node_ids;
using testing::node_lines;
using Lines = std::vector<std::string>;

// An absent depth becomes 2 and an absent limit 120. Given values are clamped, depth to 1..4 and
// nodes to 10..300, so {0, 3} gives 1 and 10, {9, 1000} gives 4 and 300, and {3, 160} passes
// through unchanged.
TEST(NeighbourBounds, DefaultsAndClamps) {
  struct Case {
    std::optional<uint32_t> depth, limit;
    uint32_t want_depth, want_nodes;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 2, 120},
      {0, 3, 1, 10},
      {1, 10, 1, 10},
      {4, 300, 4, 300},
      {9, 1000, 4, 300},
      {3, 160, 3, 160},
  };
  for (const Case& c : cases) {
    const NeighbourBounds b = neighbour_bounds(c.depth, c.limit);
    EXPECT_EQ(b.depth, c.want_depth);
    EXPECT_EQ(b.nodes, c.want_nodes);
  }
}

class Neighbourhood : public testing::BlockFixture {
 protected:
  // Returns a value, so it cannot use a fatal ASSERT. A failed query is recorded by EXPECT_TRUE
  // and an empty graph is returned, which lets the caller go on without reading a result that
  // holds an error.
  Graph walk(std::string_view start, std::optional<uint32_t> depth = std::nullopt,
             std::optional<uint32_t> limit = std::nullopt) const {
    auto found = block_neighbors(index(), start, depth, limit);
    EXPECT_TRUE(found.ok()) << found.error().display();
    return found.ok() ? *found : Graph{};
  }

  // A repeated id collapses in the set, which makes the set smaller than the list. Edges are not
  // checked, because one reference may rightly be listed from both of its ends.
  static void expect_each_node_once(const Graph& graph) {
    const Lines ids = node_ids(graph);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  }
};

TEST_F(Neighbourhood, ACycleOfLinksEndsWithEveryIdOnce) {
  page("pages/a.md", "To [[pages/b]] ^b-aaaaaaaa\n");
  page("pages/b.md", "To [[pages/c]] ^b-bbbbbbbb\n");
  page("pages/c.md", "To [[pages/a]] ^b-cccccccc\n");
  // Four steps end exactly at pages/c.md: the start gives b-aaaaaaaa and its referrer b-cccccccc,
  // then come pages/b.md, b-bbbbbbbb and pages/c.md. A node reached by the last step is listed but
  // not expanded, so no "contains" edge leads from pages/c.md to b-cccccccc.
  const Graph graph = walk("pages/a.md", 4, 300);
  EXPECT_EQ(node_ids(graph), (Lines{"pages/a.md", "b-aaaaaaaa", "b-cccccccc", "pages/b.md",
                                    "b-bbbbbbbb", "pages/c.md"}));
  // A reference between two expanded ids is found from both ends.
  EXPECT_EQ(edge_lines(graph),
            (Lines{
                "pages/a.md>b-aaaaaaaa|contains|-|-|pages/a.md|-",
                "b-cccccccc>pages/a.md|page_link|[[pages/a]]|b-cccccccc|pages/c.md|1",
                "b-aaaaaaaa>pages/b.md|page_link|[[pages/b]]|b-aaaaaaaa|pages/a.md|1",
                "b-cccccccc>pages/a.md|page_link|[[pages/a]]|b-cccccccc|pages/c.md|1",
                "pages/b.md>b-bbbbbbbb|contains|-|-|pages/b.md|-",
                "b-aaaaaaaa>pages/b.md|page_link|[[pages/b]]|b-aaaaaaaa|pages/a.md|1",
                "b-bbbbbbbb>pages/c.md|page_link|[[pages/c]]|b-bbbbbbbb|pages/b.md|1",
            }));
  // However deep the walk may go, the cycle is walked once.
  EXPECT_EQ(node_ids(walk("pages/a.md", 9, 1000)), node_ids(graph));
}

TEST_F(Neighbourhood, DepthCountsStepsFromTheStart) {
  page("pages/a.md", "To [[pages/b]] ^b-aaaaaaaa\n");
  page("pages/b.md", "To [[pages/c]] ^b-bbbbbbbb\n");
  page("pages/c.md", "End ^b-cccccccc\n");
  struct Case {
    std::optional<uint32_t> depth;
    Lines nodes;
  };
  // From b-aaaaaaaa, pages/b.md is one step away, b-bbbbbbbb two, pages/c.md three and b-cccccccc
  // four. Depth 0 is raised to 1, an absent depth means 2 and 9 is cut to 4. The start's own page
  // never appears, since expanding a block does not lead up to the page that holds it.
  const Case cases[] = {
      {0, {"b-aaaaaaaa", "pages/b.md"}},
      {1, {"b-aaaaaaaa", "pages/b.md"}},
      {std::nullopt, {"b-aaaaaaaa", "pages/b.md", "b-bbbbbbbb"}},
      {3, {"b-aaaaaaaa", "pages/b.md", "b-bbbbbbbb", "pages/c.md"}},
      {9, {"b-aaaaaaaa", "pages/b.md", "b-bbbbbbbb", "pages/c.md", "b-cccccccc"}},
  };
  for (const Case& c : cases) {
    // 99 only labels the case without a depth in the trace; the walk itself gets the empty
    // optional.
    SCOPED_TRACE(c.depth.value_or(99));
    EXPECT_EQ(node_ids(walk("b-aaaaaaaa", c.depth)), c.nodes);
  }
  // Depth 1: only the start's own edges.
  EXPECT_EQ(walk("b-aaaaaaaa", 0).edges.size(), 1u);
}

TEST_F(Neighbourhood, ABlockReferenceIsFoundFromBothEnds) {
  // A block reference is stored as its own page, "#" and the block id.
  page("pages/a.md", "Cites ((b-bbbbbbbb)) #topic ^b-aaaaaaaa\n\nHere ^b-bbbbbbbb\n");
  page("pages/t.md", "Also #topic ^b-tttttttt\n");
  // Step one expands the block and finds the reference's target and the tag. Step two expands
  // those two and meets the start's edges again from the other end, so both edges are listed twice
  // while each node is listed once.
  const Graph graph = walk("b-aaaaaaaa", 2);
  EXPECT_EQ(node_lines(graph), (Lines{
                                   "b-aaaaaaaa|Cites ((b-bbbbbbbb)) #topic|paragraph|unreviewed|0",
                                   "pages/a.md#b-bbbbbbbb|pages/a.md#b-bbbbbbbb|target|-|0",
                                   "topic|topic|tag|-|0",
                                   "b-tttttttt|Also #topic|paragraph|unreviewed|0",
                               }));
  EXPECT_EQ(edge_lines(graph),
            (Lines{
                // Held by the start, by kind text.
                "b-aaaaaaaa>pages/a.md#b-bbbbbbbb|block_ref|((b-bbbbbbbb))|b-aaaaaaaa|pages/a.md|1",
                "b-aaaaaaaa>topic|tag|#topic|b-aaaaaaaa|pages/a.md|1",
                // Pointing at the reference's target; then the tag's holders.
                "b-aaaaaaaa>pages/a.md#b-bbbbbbbb|block_ref|((b-bbbbbbbb))|b-aaaaaaaa|pages/a.md|1",
                "b-aaaaaaaa>topic|tag|#topic|b-aaaaaaaa|pages/a.md|1",
                "b-tttttttt>topic|tag|#topic|b-tttttttt|pages/t.md|1",
            }));
  // From the referenced block, the reference is found after its "#".
  EXPECT_EQ(node_ids(walk("b-bbbbbbbb", 1)), (Lines{"b-bbbbbbbb", "b-aaaaaaaa"}));
}

TEST_F(Neighbourhood, AStartThatNamesNothingIsATargetWithItsReferrers) {
  page("pages/a.md", "See [[Somewhere]] ^b-aaaaaaaa\n\nAnd [[x#Somewhere]] ^b-bbbbbbbb\n");
  // "Somewhere" is neither a page nor a block, yet it becomes a node of kind target. Its referrers
  // are found both by the whole target and by the part after "#", which is how [[x#Somewhere]]
  // gets in.
  const Graph graph = walk("Somewhere", 1);
  EXPECT_EQ(node_lines(graph), (Lines{"Somewhere|Somewhere|target|-|0",
                                      // A heading link sorts before a page link.
                                      "b-bbbbbbbb|And [[x#Somewhere]]|paragraph|unreviewed|0",
                                      "b-aaaaaaaa|See [[Somewhere]]|paragraph|unreviewed|0"}));
  // "_" and "%" of the start match only themselves.
  page("pages/p.md", "See [[100%_done]] ^b-pppppppp\n\nNot [[x#100xydone]] ^b-qqqqqqqq\n");
  // Read as LIKE wildcards, "%" would match the "x" and "_" the "y" of "100xydone", and b-qqqqqqqq
  // would be listed as well.
  EXPECT_EQ(node_ids(walk("100%_done", 1)), (Lines{"100%_done", "b-pppppppp"}));
}

TEST_F(Neighbourhood, AFolderLinkWithoutPageIsExpandedAsAPage) {
  page("pages/a.md", "See [[notes/missing]] ^b-aaaaaaaa\n");
  // The link is written without an extension but its edge points at notes/missing.md, so the walk
  // has to start from the name with ".md" to meet it. The raw text in the edge stays as written.
  const Graph graph = walk("notes/missing.md", 1);
  EXPECT_EQ(node_ids(graph), (Lines{"notes/missing.md", "b-aaaaaaaa"}));
  EXPECT_EQ(edge_lines(graph),
            (Lines{"b-aaaaaaaa>notes/missing.md|page_link|[[notes/missing]]|b-aaaaaaaa|"
                   "pages/a.md|1"}));
}

TEST_F(Neighbourhood, TheNodeLimitStopsNodesButNotTheEdgesFound) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "Item " + std::to_string(i) + " #topic\n\n";
  page("pages/many.md", text);
  // The start is one of the 10 nodes, which leaves room for nine of the 30 blocks. Although depth
  // 2 is allowed, the full graph is not expanded further: expanding those nine blocks would add
  // their nine tag edges and give 39 instead of 30.
  const Graph graph = walk("topic", 2, 3);  // a limit of 3 counts as 10
  EXPECT_EQ(graph.nodes.size(), 10u);
  EXPECT_EQ(graph.edges.size(), 30u) << "every referrer of the start is listed";
  expect_each_node_once(graph);
}

// Counts the node itself and everything below it, so a lone root gives 1.
size_t outline_size(const OutlineNode& node) {
  size_t count = 1;
  for (const OutlineNode& child : node.children) count += outline_size(child);
  return count;
}

TEST_F(Neighbourhood, AVeryLargePageIsWalkedWithinItsBounds) {
  // A heading and 3000 list items, each of which links back to the page.
  std::string text = "# Big ^b-bigbig00\n\n";
  for (int i = 0; i < 3000; ++i) text += "- item " + std::to_string(i) + " [[pages/big]]\n";
  page("pages/big.md", text);

  // One expansion: the first 80 blocks and the first 100 referrers.
  const Graph near = walk("pages/big.md", 1, 300);
  expect_each_node_once(near);
  size_t contains = 0;
  for (const GraphEdge& e : near.edges) contains += e.kind == "contains";
  EXPECT_EQ(contains, 80u);
  // 80 "contains" edges and 100 referrer edges. The start with 80 blocks and 100 referrers would
  // make 181 nodes, but a referrer that is also among the first 80 blocks is one node with two
  // edges, hence the upper bound below.
  EXPECT_EQ(near.edges.size(), 180u);
  EXPECT_LE(near.nodes.size(), 181u);

  // Two steps: every item reached is expanded once and adds its one link.
  const Graph far = walk("pages/big.md", 2, 300);
  expect_each_node_once(far);
  // The items link only to the page, which is already in the graph, so the second step finds no
  // new node.
  EXPECT_EQ(far.nodes, near.nodes);
  // Two of the nodes add no link in the second step: the page, which was expanded in the first,
  // and the heading, which has no link. Each of the others is an item and adds one edge.
  EXPECT_EQ(far.edges.size(), 180u + far.nodes.size() - 2);

  const Graph narrow = walk("pages/big.md", 4, 10);
  EXPECT_EQ(narrow.nodes.size(), 10u);
  expect_each_node_once(narrow);

  auto whole = build_graph(index(), std::nullopt);
  ASSERT_TRUE(whole.ok()) << whole.error().display();
  // The page holds 3000 links to itself, but the graph of the whole wiki carries only 600 of them.
  // Both ends of each are the same page, so one node remains.
  EXPECT_EQ(whole->edges.size(), 600u);
  EXPECT_EQ(node_ids(*whole), (Lines{"pages/big.md"}));

  auto outline = page_outline(index(), "pages/big.md");
  ASSERT_TRUE(outline.ok());
  // The outline has no such bounds: 1 root, 1 heading and 3000 items.
  EXPECT_EQ(outline_size(*outline), 3002u) << "the root, the heading and every item";
}

TEST_F(Neighbourhood, AFailingQueryFailsTheWalk) {
  page("pages/a.md", "To [[pages/b]] ^b-aaaaaaaa\n");
  // The walk reads block_meta for its block nodes, so without the table a query fails in the
  // middle of the work. The error has to come back instead of a partial graph. block_neighbors is
  // called directly because walk() would count the error as a test failure.
  exec("DROP TABLE block_meta");
  auto found = block_neighbors(index(), "b-aaaaaaaa", std::nullopt, std::nullopt);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().kind, WikiErrorKind::Sql);
}

TEST_F(Neighbourhood, AnEmptyWikiGivesTheStartAlone) {
  // Even a start that looks like a page path is shown as a target when no such page is indexed.
  const Graph graph = walk("pages/a.md");
  EXPECT_EQ(node_lines(graph), (Lines{"pages/a.md|pages/a.md|target|-|0"}));
  EXPECT_TRUE(graph.edges.empty());
}

}  // namespace
}  // namespace wiki
