// The reference graph of a scope: which pages and references it takes,
// the node each id becomes, and the bounds that keep it small.
#include "wiki_engine/query/reference_graph.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "query/graph_nodes.h"
#include "support/block_fixture.h"
#include "support/graph_lines.h"
#include "support/index_fixture.h"

namespace wiki {
namespace {

using testing::edge_lines;
using testing::node_ids;
using testing::node_lines;
using testing::TestWiki;
using Lines = std::vector<std::string>;

// Three small pages whose references cover a link by id, a link by title, a block reference and a
// tag: four leave pages/a.md and one leaves sources/c.md, so the whole wiki has five edges. The
// expected lists below count on exactly these.
class ReferenceGraph : public testing::BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    page("pages/a.md",
         "# Alpha ^b-aaaaaaa1\n\nLinks [[pages/b]] and [[Beta]] and ((b-bbbbbbb1)) #topic "
         "^b-aaaaaaa2\n");
    page("pages/b.md", "# Beta ^b-bbbbbbb1\n");
    page("sources/c.md", "Cites [[pages/a]] ^b-ccccccc1\n");
    // The verification is set on the block, yet it shows on the page: pages/b.md comes out as
    // flagged with a last field of 1, while pages whose blocks have no such row are unreviewed
    // with 0.
    exec(
        "INSERT INTO block_meta (block_id, source, verification, created_at) "
        "VALUES ('b-bbbbbbb1', 'llm_generated', 'flagged', 1)");
  }

  // A failed build is recorded and gives an empty graph, so the caller goes on to its own
  // comparisons instead of reading a result that is not there.
  Graph graph(std::optional<std::string_view> scope) const {
    auto built = build_graph(index(), scope);
    EXPECT_TRUE(built.ok()) << built.error().display();
    return built.ok() ? *built : Graph{};
  }
};

TEST_F(ReferenceGraph, PagesThenEdgeEndsInEdgeOrder) {
  // The listed pages come first in id order. The ends of the edges follow in edge order, each
  // added only if it is new: the link to pages/b.md adds nothing, so Beta is the fourth node.
  const Graph whole = graph(std::nullopt);
  EXPECT_EQ(node_lines(whole), (Lines{
                                   "pages/a.md|Alpha|page|unreviewed|0",
                                   "pages/b.md|Beta|page|flagged|1",
                                   "sources/c.md|c|source|unreviewed|0",
                                   // A link by title names no page id, nor
                                   // does a block reference's stored target.
                                   "Beta|Beta|target|-|0",
                                   "pages/a.md#b-bbbbbbb1|pages/a.md#b-bbbbbbb1|target|-|0",
                                   "topic|topic|tag|-|0",
                               }));
  // An edge line reads source, target, kind, text as written, source block, source page, line of
  // that block. Edges go by source page, then by place in the text.
  EXPECT_EQ(edge_lines(whole),
            (Lines{
                "pages/a.md>pages/b.md|page_link|[[pages/b]]|b-aaaaaaa2|pages/a.md|3",
                "pages/a.md>Beta|page_link|[[Beta]]|b-aaaaaaa2|pages/a.md|3",
                "pages/a.md>pages/a.md#b-bbbbbbb1|block_ref|((b-bbbbbbb1))|b-aaaaaaa2|pages/a.md|3",
                "pages/a.md>topic|tag|#topic|b-aaaaaaa2|pages/a.md|3",
                "sources/c.md>pages/a.md|page_link|[[pages/a]]|b-ccccccc1|sources/c.md|1",
            }));
  EXPECT_EQ(node_lines(graph("")), node_lines(whole)) << "an empty scope is the whole wiki";
}

TEST_F(ReferenceGraph, AScopeIsAPlainPrefixOfPageIds) {
  struct Case {
    const char* scope;
    Lines nodes;
    size_t edges;
  };
  // The scope chooses whose references are taken, not where they may lead: "sources" takes the one
  // edge of sources/c.md and adds its target pages/a.md, but none of that page's own four edges.
  // Letter case is ignored, and a scope may end inside a folder name. Read as a LIKE pattern,
  // "page_/" would match pages/a.md and "%" the whole wiki, so their zero rows show that both are
  // taken literally.
  const Case cases[] = {
      {"pages/", {"pages/a.md", "pages/b.md", "Beta", "pages/a.md#b-bbbbbbb1", "topic"}, 4},
      {"PAGES/", {"pages/a.md", "pages/b.md", "Beta", "pages/a.md#b-bbbbbbb1", "topic"}, 4},
      // A target outside the scope is still its page's node.
      {"sources", {"sources/c.md", "pages/a.md"}, 1},
      {"page", {"pages/a.md", "pages/b.md", "Beta", "pages/a.md#b-bbbbbbb1", "topic"}, 4},
      // The scope's own "_" and "%" are no wildcards.
      {"page_/", {}, 0},
      {"%", {}, 0},
      {"nothing/", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    const Graph scoped = graph(c.scope);
    EXPECT_EQ(node_ids(scoped), c.nodes);
    EXPECT_EQ(scoped.edges.size(), c.edges);
  }
}

TEST_F(ReferenceGraph, TwoReferencesToOneTargetAreTwoEdgesAndOneNode) {
  page("pages/d.md", "Twice #topic and #topic ^b-ddddddd1\n");
  // The prefix "pages/d" matches the new page alone, which keeps the #topic edge of pages/a.md out
  // of the count.
  const Graph scoped = graph("pages/d");
  EXPECT_EQ(node_ids(scoped), (Lines{"pages/d.md", "topic"}));
  EXPECT_EQ(scoped.edges.size(), 2u);
}

TEST_F(ReferenceGraph, AFailingQueryFailsTheGraph) {
  // The table goes only after the set-up has filled the index, so it is the build that meets the
  // SQL error. It must report that error, not return a graph without review states.
  exec("DROP TABLE block_meta");
  auto built = build_graph(index(), std::nullopt);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().kind, WikiErrorKind::Sql);
}

TEST_F(ReferenceGraph, AnUnreadableRowIsLeftOut) {
  // A title that is no text: the page is no node of its own, and an edge
  // that ends at it gets a plain target node.
  exec("UPDATE pages SET title = x'00ff' WHERE id = 'pages/a.md'");
  const Graph whole = graph(std::nullopt);
  // With pages/a.md gone from the listing, the two other pages lead. The first edge then adds its
  // source, pages/a.md, at index 2, before the targets that were new.
  EXPECT_EQ(node_ids(whole), (Lines{"pages/b.md", "sources/c.md", "pages/a.md", "Beta",
                                    "pages/a.md#b-bbbbbbb1", "topic"}));
  EXPECT_EQ(node_lines(whole)[2], "pages/a.md|pages/a.md|target|-|0");
  // The page's references are still read; only its own node has lost title, kind and status.
  EXPECT_EQ(whole.edges.size(), 5u);
}

TEST(ReferenceGraphBounds, AtMost300PagesAnd600References) {
  // The rows are written straight into the index, so no page files are needed to reach the bounds.
  TestWiki wiki;
  // 305 pages of one block each; the last page's block holds 700 references.
  wiki.exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 304) "
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
      "SELECT printf('p/%03d.md', i), printf('P%d', i), 0, 0, 'h', 0 FROM n");
  wiki.exec(
      "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at, "
      "updated_at) SELECT 'blk-' || id, id, 0, 0, 'paragraph', 'x', 1, 0, 0 FROM pages");
  // All 700 references share one target, so the 600 that are kept bring in only two more nodes,
  // their source page and "t".
  wiki.exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 699) "
      "INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) "
      "SELECT 'blk-p/304.md', 't', 'tag', '#t', i, 1 FROM n");
  auto built = build_graph(wiki.index(), std::nullopt);
  ASSERT_TRUE(built.ok()) << built.error().display();
  // 300 listed pages, p/304.md and "t" make 302. This is an ASSERT because the checks below index
  // up to 301.
  ASSERT_EQ(built->nodes.size(), 302u);
  EXPECT_EQ(built->nodes[299].id, "p/299.md");
  // The source of the edges comes after the 300 listed pages, as a page.
  EXPECT_EQ(node_lines(*built)[300], "p/304.md|P304|page|unreviewed|0");
  EXPECT_EQ(node_lines(*built)[301], "t|t|tag|-|0");
  EXPECT_EQ(built->edges.size(), 600u);
}

// 12 pages of 1,000 blocks, one link in the middle of each of the first
// eleven and 9,700 tags in the last block of the last: the walk of the
// blocks in page order passes its budget of rows with only a few
// references found, as in a wiki that is mostly plain notes.
class SparseGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    wiki_.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 11) "
        "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
        "SELECT printf('s/%02d.md', i), printf('S%d', i), 0, 0, 'h', 0 FROM n");
    wiki_.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at, "
        "updated_at) SELECT printf('%s-%03d', p.id, n.i), p.id, n.i, 0, 'paragraph', 'x', "
        "n.i + 1, 0, 0 FROM pages p, n");
    // The text comparison leaves out s/11.md, so pages 00 to 10 have one link each. The link of
    // s/00.md points to its own page.
    wiki_.exec(
        "INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) "
        "SELECT id || '-500', 's/00.md', 'page_link', '[[s/00]]', 0, 1 FROM pages "
        "WHERE id < 's/11.md'");
    // Each tag has its own target, so each edge kept adds a node, and the rising src_offset gives
    // the written order: t2 comes before t10, which sorting by name would reverse.
    wiki_.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9699) "
        "INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) "
        "SELECT 's/11.md-999', 't' || i, 'tag', '#t' || i, i, 1 FROM n");
  }

  Graph graph(std::optional<std::string_view> scope) const {
    auto built = build_graph(wiki_.index(), scope);
    EXPECT_TRUE(built.ok()) << built.error().display();
    return built.ok() ? *built : Graph{};
  }

  TestWiki wiki_;
};

TEST_F(SparseGraph, EdgesAreTheFirstReferencesInPageOrder) {
  const Graph whole = graph(std::nullopt);
  const Lines edges = edge_lines(whole);
  // 11 links and the first 589 tags fill the bound of 600, so index 11 is t0 and index 599 is
  // t588.
  ASSERT_EQ(edges.size(), 600u);
  for (int p = 0; p < 11; ++p) {
    EXPECT_EQ(edges[p], fmt::format("s/{0:02d}.md>s/00.md|page_link|[[s/00]]|s/{0:02d}.md-500|"
                                    "s/{0:02d}.md|501",
                                    p));
  }
  // The last page's references in the order they were written, cut at 600.
  EXPECT_EQ(edges[11], "s/11.md>t0|tag|#t0|s/11.md-999|s/11.md|1000");
  EXPECT_EQ(edges[599], "s/11.md>t588|tag|#t588|s/11.md-999|s/11.md|1000");
  // The 12 pages are all listed, so the links to s/00.md add no node and only the 589 tags do.
  EXPECT_EQ(whole.nodes.size(), 12u + 589u);

  struct Case {
    const char* scope;
    size_t edges;
  };
  // The bound counts references inside the scope: "s/0" has the links of pages 00 to 09, while
  // "s/11" fills all 600 from its own 9,700 tags. "t/" matches no page, though tag targets start
  // with t.
  for (const Case& c : {Case{"s/0", 10}, Case{"s/05", 1}, Case{"s/11", 600}, Case{"t/", 0}}) {
    EXPECT_EQ(graph(c.scope).edges.size(), c.edges) << c.scope;
  }
}

TEST(ReferenceGraphEmpty, AnEmptyWikiHasNoNodesAndNoEdges) {
  TestWiki wiki;
  auto built = build_graph(wiki.index(), std::nullopt);
  // A wiki without pages is a success with an empty graph, not an error.
  ASSERT_TRUE(built.ok());
  EXPECT_TRUE(built->nodes.empty());
  EXPECT_TRUE(built->edges.empty());
}

class GraphNodeRules : public ::testing::Test {
 protected:
  // Adds a block, and its page if that is not there yet. The arguments go into the SQL text as
  // they are, so they must not contain a single quote.
  void block(const std::string& id, const std::string& page, const std::string& content,
             const std::string& verification = "") const {
    wiki_.exec(
        "INSERT OR IGNORE INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
        "VALUES ('" +
        page + "', 'T', 0, 0, 'h', 0)");
    wiki_.exec(
        "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at, "
        "updated_at) VALUES ('" +
        id + "', '" + page + "', 0, 0, 'quote', '" + content + "', 1, 0, 0)");
    // Without a verification the block gets no block_meta row at all, which the rules must treat
    // as unreviewed.
    if (!verification.empty()) {
      wiki_.exec("INSERT INTO block_meta (block_id, source, verification, created_at) VALUES ('" +
                 id + "', 'user_created', '" + verification + "', 1)");
    }
  }

  // The statement cache works on the connection's handle, so the connection is declared first and
  // outlives it.
  std::string status(const std::string& page) const {
    auto conn = wiki_.index().connection();
    EXPECT_TRUE(conn.ok());
    StatementCache sql(conn->get());
    auto found = page_review_status(sql, page);
    EXPECT_TRUE(found.ok()) << found.error().display();
    return found.ok() ? *found : "";
  }

  // Starts from an empty node set on each call, so the answer does not depend on earlier ids.
  // Anything but exactly one node gives "none".
  std::string node(const std::string& id, const std::string& ref_kind) const {
    auto conn = wiki_.index().connection();
    EXPECT_TRUE(conn.ok());
    StatementCache sql(conn->get());
    GraphNodes nodes;
    auto added = graph_node_for_id(sql, nodes, id, ref_kind);
    EXPECT_TRUE(added.ok()) << added.error().display();
    Graph graph{nodes.take(), {}};
    return graph.nodes.size() == 1 ? node_lines(graph)[0] : "none";
  }

  TestWiki wiki_;
};

TEST_F(GraphNodeRules, APageSumsUpItsBlocks) {
  wiki_.exec(
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
      "VALUES ('empty.md', 'E', 0, 0, 'h', 0)");
  block("n1", "none.md", "x");
  block("a1", "approved.md", "x", "approved");
  block("a2", "approved.md", "x", "approved");
  block("u1", "unreviewed.md", "x", "unreviewed");
  block("u2", "unreviewed.md", "x", "approved");
  block("r1", "rejected.md", "x", "rejected");
  block("r2", "rejected.md", "x");
  block("f1", "flagged.md", "x", "rejected");
  block("f2", "flagged.md", "x", "flagged");
  // The worst state wins, in the order flagged, rejected, unreviewed, approved, and not the first
  // one stored: flagged.md has a rejected block before its flagged one. A page is approved only if
  // no block says otherwise, which also holds for a page with no blocks.
  const std::pair<const char*, const char*> cases[] = {
      {"empty.md", "approved"},        {"none.md", "unreviewed"},   {"approved.md", "approved"},
      {"unreviewed.md", "unreviewed"}, {"rejected.md", "rejected"}, {"flagged.md", "flagged"},
  };
  for (const auto& [page, want] : cases) EXPECT_EQ(status(page), want) << page;
}

TEST_F(GraphNodeRules, EachIdBecomesTheNodeOfWhatItNames) {
  std::string long_text;
  for (int i = 0; i < 50; ++i) long_text += "\xC3\xA9";  // 50 two-byte characters
  // The label keeps 42 characters, here 84 of the 100 bytes. A cut at 42 bytes would leave only 21
  // of these characters.
  std::string cut;
  for (int i = 0; i < 42; ++i) cut += "\xC3\xA9";
  block("b-long", "p.md", long_text, "rejected");
  block("b-empty", "p.md", "");
  wiki_.exec(
      "INSERT INTO pages (id, title, kind, mtime_ns, size_bytes, content_hash, indexed_at) "
      "VALUES ('concepts/k.md', 'Kay', 'concept', 0, 0, 'h', 0)");
  // An id that names a page or block becomes that node even when the reference kind is empty. Only
  // an id that names neither takes its node kind from the reference: tag, media, or target for the
  // rest. A block with no text is labelled with its id, and p.md is rejected because b-long is.
  const std::pair<std::pair<const char*, const char*>, std::string> cases[] = {
      {{"concepts/k.md", "page_link"}, "concepts/k.md|Kay|concept|approved|0"},
      {{"p.md", ""}, "p.md|T|page|rejected|1"},
      {{"b-long", "block_ref"}, "b-long|" + cut + "|quote|rejected|1"},
      {{"b-empty", ""}, "b-empty|b-empty|quote|unreviewed|0"},
      {{"topic", "tag"}, "topic|topic|tag|-|0"},
      {{"media/cat.png", "media"}, "media/cat.png|media/cat.png|media|-|0"},
      {{"elsewhere", "page_link"}, "elsewhere|elsewhere|target|-|0"},
      {{"elsewhere", ""}, "elsewhere|elsewhere|target|-|0"},
      // Kind texts are compared exactly.
      {{"topic", "Tag"}, "topic|topic|target|-|0"},
  };
  for (const auto& [asked, want] : cases) {
    EXPECT_EQ(node(asked.first, asked.second), want) << asked.first << " " << asked.second;
  }
}

TEST_F(GraphNodeRules, AnIdAlreadyThereIsNotAddedAgain) {
  auto conn = wiki_.index().connection();
  ASSERT_TRUE(conn.ok());
  StatementCache sql(conn->get());
  GraphNodes nodes;
  ASSERT_TRUE(graph_node_for_id(sql, nodes, "x", "tag").ok());
  // The second call succeeds but changes nothing, so the node keeps the kind of the reference that
  // named it first.
  ASSERT_TRUE(graph_node_for_id(sql, nodes, "x", "media").ok());
  const Graph graph{nodes.take(), {}};
  EXPECT_EQ(node_lines(graph), (Lines{"x|x|tag|-|0"}));
}

}  // namespace
}  // namespace wiki
