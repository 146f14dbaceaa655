#include "wiki_engine/query/reference_graph.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "query/graph_nodes.h"
#include "query/scope_range.h"
#include "sqlite/collect_rows.h"
#include "sqlite/like_pattern.h"

namespace wiki {
namespace {

// The page read walks the index on the page id in its order and stops at
// its limit: the range narrows the walk to the ids the scope can match,
// the LIKE keeps exactly those it does (see scope_range.h).
constexpr char kScopePages[] =
    "SELECT id, title, COALESCE(kind, 'page') FROM pages\n"
    "WHERE id >= ? AND id < ? AND id LIKE ? ESCAPE '\\'\n"
    "ORDER BY id\n"
    "LIMIT 300";
constexpr int64_t kEdgeLimit = 600;
// The edges are the first references in page order, by either of two
// reads of the same order. The walk goes through the scope's blocks in
// page order, a page's references sorted by their own id a page at a
// time, and stops at the limit: on a densely linked wiki it reads a few
// pages. A block without references still gives a row (no target), so
// the rows read count the blocks passed. The scan reads every reference
// and sorts those in scope: on a sparsely linked wiki that is far less
// than the walk, which would pass every block.
constexpr char kWalkEdges[] =
    "SELECT b.page_id, r.target, r.kind, r.raw_text, b.page_id, b.src_line, b.id\n"
    "FROM blocks b\n"
    "LEFT JOIN refs r ON r.src_block = b.id\n"
    "WHERE b.page_id >= ? AND b.page_id < ? AND b.page_id LIKE ? ESCAPE '\\'\n"
    "ORDER BY b.page_id, r.id";
constexpr char kScanEdges[] =
    "SELECT b.page_id, r.target, r.kind, r.raw_text, b.page_id, b.src_line, b.id\n"
    "FROM refs r\n"
    "CROSS JOIN blocks b ON b.id = r.src_block\n"
    "WHERE b.page_id >= ? AND b.page_id < ? AND b.page_id LIKE ? ESCAPE '\\'\n"
    "ORDER BY b.page_id, r.id\n"
    "LIMIT 600";
// The references, counted no further than the second value.
constexpr char kCountRefs[] = "SELECT COUNT(*) FROM (SELECT 1 FROM refs LIMIT ?)";
// The walk rows read before the two reads are weighed.
constexpr int64_t kWalkBudget = 16 * kEdgeLimit;

struct ScopePage {
  std::string id;
  std::string title;
  std::string kind;
};

WikiResult<ScopePage> scope_page_from_row(const Row& row) {
  ScopePage page;
  WIKI_ASSIGN_OR_RETURN(page.id, row.text(0));
  WIKI_ASSIGN_OR_RETURN(page.title, row.text(1));
  WIKI_ASSIGN_OR_RETURN(page.kind, row.text(2));
  return page;
}

WikiResult<GraphEdge> scope_edge_from_row(const Row& row) {
  GraphEdge edge;
  WIKI_ASSIGN_OR_RETURN(edge.source, row.text(0));
  WIKI_ASSIGN_OR_RETURN(edge.target, row.text(1));
  WIKI_TRY(read_edge_reference(row, 2, edge));
  WIKI_ASSIGN_OR_RETURN(edge.src_block_id, row.optional_text(6));
  return edge;
}

template <typename Read>
WikiResult<std::vector<RowValue<Read>>> scope_rows(Connection& conn, const char* sql,
                                                   std::string_view scope, Read read) {
  const ScopeRange range = scope_range(scope);
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  WIKI_TRY(stmt.bind_all(range.low, range.high, escape_like(scope) + "%"));
  return collect_readable_rows(stmt, read);
}

WikiResult<int64_t> count_refs(Connection& conn, int64_t most) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kCountRefs));
  WIKI_TRY(stmt.bind(1, most));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
  if (!has_row) return int64_t{0};
  return stmt.row().int64(0);
}

// The first kEdgeLimit references of the scope in page order. A wiki with
// fewer references than the walk's budget is scanned at once. Otherwise
// the walk runs until it has them, unless after its budget the references
// left to find would take it past more rows than the whole of `refs`
// holds: the scan then reads them. Either way the cost is bounded by the
// references and the limits, whatever the density of the links.
WikiResult<std::vector<GraphEdge>> scope_edges(Connection& conn, std::string_view scope) {
  WIKI_ASSIGN_OR_RETURN(int64_t all_refs, count_refs(conn, kWalkBudget));
  if (all_refs < kWalkBudget) return scope_rows(conn, kScanEdges, scope, scope_edge_from_row);
  const ScopeRange range = scope_range(scope);
  WIKI_ASSIGN_OR_RETURN(Statement walk, conn.prepare(kWalkEdges));
  WIKI_TRY(walk.bind_all(range.low, range.high, escape_like(scope) + "%"));
  std::vector<GraphEdge> edges;
  int64_t rows = 0;
  while (static_cast<int64_t>(edges.size()) < kEdgeLimit) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, walk.step());
    if (!has_row) return edges;
    if (++rows == kWalkBudget) {
      const int64_t found = std::max<int64_t>(static_cast<int64_t>(edges.size()), 1);
      const int64_t walk_left = kWalkBudget * (kEdgeLimit - found) / found;
      WIKI_ASSIGN_OR_RETURN(int64_t refs, count_refs(conn, walk_left));
      if (refs < walk_left) {
        walk.reset();
        return scope_rows(conn, kScanEdges, scope, scope_edge_from_row);
      }
    }
    // A block without references, or a row that cannot be read, gives no
    // edge.
    WikiResult<std::optional<std::string>> target = walk.row().optional_text(1);
    if (!target.ok() || !*target) continue;
    WikiResult<GraphEdge> edge = scope_edge_from_row(walk.row());
    if (edge.ok()) edges.push_back(std::move(edge).value());
  }
  return edges;
}

}  // namespace

WikiResult<Graph> build_graph(const WikiIndex& index, std::optional<std::string_view> scope) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return build_graph(conn.get(), scope);
}

WikiResult<Graph> build_graph(Connection& conn, std::optional<std::string_view> scope) {
  const std::string_view prefix = scope.value_or("");
  WIKI_ASSIGN_OR_RETURN(std::vector<ScopePage> pages,
                        scope_rows(conn, kScopePages, prefix, scope_page_from_row));
  WIKI_ASSIGN_OR_RETURN(std::vector<GraphEdge> edges, scope_edges(conn, prefix));

  StatementCache sql(conn);
  GraphNodes nodes;
  for (ScopePage& page : pages) {
    WIKI_ASSIGN_OR_RETURN(std::string status, page_review_status(sql, page.id));
    nodes.add(reviewed_graph_node(std::move(page.id), std::move(page.title), std::move(page.kind),
                                  std::move(status)));
  }
  for (const GraphEdge& edge : edges) {
    WIKI_TRY(graph_node_for_id(sql, nodes, edge.source, ""));
    WIKI_TRY(graph_node_for_id(sql, nodes, edge.target, edge.kind));
  }
  return Graph{nodes.take(), std::move(edges)};
}

}  // namespace wiki
