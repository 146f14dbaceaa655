/*
 * Walks the reference graph breadth first from one id and returns the nodes and edges it met, held
 * in by a depth and a node count. Each id taken from the queue is expanded by up to three queries,
 * and the far end of each edge found becomes a node and a new queue entry if it is unseen and
 * there is room. Nearer ids are expanded before farther ones, so they get the places under the
 * node bound first.
 */
#include "wiki_engine/query/neighbourhood.h"

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "indexer/target_suffix.h"
#include "query/graph_nodes.h"
#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"

namespace wiki {
namespace {

// Column 0 is the far end of the edge and columns 1 to 4 stand in the order `read_edge_reference`
// takes them; the incoming query keeps the same layout. The fixed order makes the cut at 100
// repeatable.
constexpr char kHeldRefs[] =
    "SELECT r.target, r.kind, r.raw_text, b.page_id, b.src_line\n"
    "FROM refs r\n"
    "JOIN blocks b ON b.id = r.src_block\n"
    "WHERE r.src_block = ?\n"
    "ORDER BY r.kind, r.id\n"
    "LIMIT 100";

const std::string& incoming_refs_sql() {
  // Put together once, on the first call. The placeholders belong to the condition's text, so they
  // must be filled by `bind_target_or_suffix`.
  static const std::string sql =
      "SELECT r.src_block, r.kind, r.raw_text, b.page_id, b.src_line\n"
      "FROM refs r\n"
      "JOIN blocks b ON b.id = r.src_block\n"
      "WHERE " +
      target_or_suffix_condition() +
      "\n"
      "ORDER BY r.kind, r.id\n"
      "LIMIT 100";
  return sql;
}

bool is_page_id(std::string_view id) {
  // Judged by the spelling alone, without a lookup: "a.md" and "notes/a" pass, "a" does not.
  return id.ends_with(".md") || id.find('/') != std::string_view::npos;
}

// An edge of a reference whose kind, raw text, page and line stand in
// columns 1 to 4.
WikiResult<GraphEdge> reference_edge(const Row& row, std::string source, std::string target,
                                     std::string src_block_id) {
  GraphEdge edge;
  edge.source = std::move(source);
  edge.target = std::move(target);
  edge.src_block_id = std::move(src_block_id);
  WIKI_TRY(read_edge_reference(row, 1, edge));
  return edge;
}

template <typename Read>
WikiResult<void> append_rows(Statement& stmt, Read read, std::vector<GraphEdge>& out) {
  WIKI_ASSIGN_OR_RETURN(std::vector<GraphEdge> rows, collect_readable_rows(stmt, read));
  std::move(rows.begin(), rows.end(), std::back_inserter(out));
  return {};
}

// The edges of one expansion: the page's blocks, the references `cur`
// holds, then those that point at it.
WikiResult<std::vector<GraphEdge>> expansion_edges(StatementCache& sql, const std::string& cur) {
  // The order of the three groups matters under the node bound: the walk takes edges from the
  // front, so contained blocks claim the last free places before references do.
  std::vector<GraphEdge> edges;
  if (is_page_id(cur)) {
    WIKI_ASSIGN_OR_RETURN(Statement * blocks, sql.get(blocks_table::kSelectGraphPageBlocks));
    WIKI_TRY(blocks->bind(1, cur));
    WIKI_TRY(append_rows(
        *blocks,
        [&cur](const Row& row) -> WikiResult<GraphEdge> {
          WIKI_ASSIGN_OR_RETURN(std::string block_id, row.text(0));
          return GraphEdge{cur, std::move(block_id), "contains", std::nullopt, std::nullopt,
                           cur, std::nullopt};
        },
        edges));
  }

  WIKI_ASSIGN_OR_RETURN(Statement * held, sql.get(kHeldRefs));
  WIKI_TRY(held->bind(1, cur));
  WIKI_TRY(append_rows(
      *held,
      [&cur](const Row& row) -> WikiResult<GraphEdge> {
        WIKI_ASSIGN_OR_RETURN(std::string target, row.text(0));
        return reference_edge(row, cur, std::move(target), cur);
      },
      edges));

  WIKI_ASSIGN_OR_RETURN(Statement * incoming, sql.get(incoming_refs_sql()));
  WIKI_TRY(bind_target_or_suffix(*incoming, cur));
  WIKI_TRY(append_rows(
      *incoming,
      [&cur](const Row& row) -> WikiResult<GraphEdge> {
        WIKI_ASSIGN_OR_RETURN(std::string src_block, row.text(0));
        // The target is set to `cur` and not to the text stored in the reference, which may match
        // only as a suffix; the edge thus ends at the id the graph has a node for.
        return reference_edge(row, src_block, cur, src_block);
      },
      edges));
  return edges;
}

}  // namespace

NeighbourBounds neighbour_bounds(std::optional<uint32_t> depth, std::optional<uint32_t> limit) {
  NeighbourBounds bounds;
  // A bound that is not given keeps the default of `NeighbourBounds`. A depth of 0 becomes 1 and 9
  // becomes 4; a limit of 5 becomes 10 and 1000 becomes 300.
  if (depth) bounds.depth = std::clamp<uint32_t>(*depth, 1, 4);
  if (limit) bounds.nodes = std::clamp<uint32_t>(*limit, 10, 300);
  return bounds;
}

WikiResult<Graph> block_neighbors(const WikiIndex& index, std::string_view start,
                                  std::optional<uint32_t> depth, std::optional<uint32_t> limit) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return block_neighbors(conn.get(), start, depth, limit);
}

WikiResult<Graph> block_neighbors(Connection& conn, std::string_view start,
                                  std::optional<uint32_t> depth, std::optional<uint32_t> limit) {
  const NeighbourBounds bounds = neighbour_bounds(depth, limit);
  StatementCache sql(conn);
  GraphNodes nodes;
  std::vector<GraphEdge> edges;
  // The start gets a node even when the index does not know it; the empty kind then makes it a
  // "target".
  WIKI_TRY(graph_node_for_id(sql, nodes, start, ""));
  // An id enters the queue only when it is first seen, so it is expanded
  // at most once and a cycle of links ends.
  std::set<std::string, std::less<>> visited = {std::string(start)};
  std::deque<std::pair<std::string, uint32_t>> queue = {{std::string(start), 0}};
  while (!queue.empty()) {
    // The entry is moved out before `pop_front` destroys it.
    const auto [cur, distance] = std::move(queue.front());
    queue.pop_front();
    // With a depth of 1 the start, at distance 0, is expanded and its neighbours, at 1, are not.
    // Once the nodes are full the rest of the queue drains without a query.
    if (distance >= bounds.depth || nodes.size() >= bounds.nodes) continue;
    WIKI_ASSIGN_OR_RETURN(std::vector<GraphEdge> found, expansion_edges(sql, cur));
    for (GraphEdge& edge : found) {
      std::string neighbour = edge.source == cur ? edge.target : edge.source;
      // The edge is kept whether or not its far end gets a node. `neighbour` is copied beforehand
      // because the move empties `edge`, and the kind is read from `edges.back()` below for the
      // same reason.
      edges.push_back(std::move(edge));
      if (!visited.insert(neighbour).second || nodes.size() >= bounds.nodes) continue;
      WIKI_TRY(graph_node_for_id(sql, nodes, neighbour, edges.back().kind));
      queue.emplace_back(std::move(neighbour), distance + 1);
    }
  }
  return Graph{nodes.take(), std::move(edges)};
}

}  // namespace wiki
