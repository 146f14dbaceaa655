#include "query/reference_graph.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "query/graph_nodes.h"
#include "sqlite/collect_rows.h"
#include "sqlite/like_pattern.h"
#include "store/pages_table.h"

namespace wiki {
namespace {

constexpr char kScopeEdges[] =
    "SELECT b.page_id, r.target, r.kind, r.raw_text, b.page_id, b.src_line, b.id\n"
    "FROM refs r\n"
    "JOIN blocks b ON b.id = r.src_block\n"
    "WHERE b.page_id LIKE ? ESCAPE '\\'\n"
    "ORDER BY b.page_id, r.id\n"
    "LIMIT 600";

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
WikiResult<std::vector<RowValue<Read>>> readable_rows(Connection& conn, const char* sql,
                                                      std::string_view pattern, Read read) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  WIKI_TRY(stmt.bind(1, pattern));
  return collect_readable_rows(stmt, read);
}

}  // namespace

WikiResult<Graph> build_graph(const WikiIndex& index, std::optional<std::string_view> scope) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return build_graph(conn.get(), scope);
}

WikiResult<Graph> build_graph(Connection& conn, std::optional<std::string_view> scope) {
  const std::string pattern = scope && !scope->empty() ? escape_like(*scope) + "%" : "%";
  WIKI_ASSIGN_OR_RETURN(
      std::vector<ScopePage> pages,
      readable_rows(conn, pages_table::kSelectGraphScope, pattern, scope_page_from_row));
  WIKI_ASSIGN_OR_RETURN(std::vector<GraphEdge> edges,
                        readable_rows(conn, kScopeEdges, pattern, scope_edge_from_row));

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
