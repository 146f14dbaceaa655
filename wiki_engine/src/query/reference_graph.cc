#include "wiki_engine/query/reference_graph.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "query/graph_nodes.h"
#include "query/scope_range.h"
#include "sqlite/collect_rows.h"
#include "sqlite/like_pattern.h"

namespace wiki {
namespace {

// Both reads walk an index on the page id in its order and stop at their
// limit: the range narrows the walk to the ids the scope can match, the
// LIKE keeps exactly those it does (see scope_range.h). The references of
// one page are sorted by their own id, a page at a time, so the whole
// wiki's graph reads a few pages' references and not all of them.
constexpr char kScopePages[] =
    "SELECT id, title, COALESCE(kind, 'page') FROM pages\n"
    "WHERE id >= ? AND id < ? AND id LIKE ? ESCAPE '\\'\n"
    "ORDER BY id\n"
    "LIMIT 300";
constexpr char kScopeEdges[] =
    "SELECT b.page_id, r.target, r.kind, r.raw_text, b.page_id, b.src_line, b.id\n"
    "FROM blocks b\n"
    "CROSS JOIN refs r ON r.src_block = b.id\n"
    "WHERE b.page_id >= ? AND b.page_id < ? AND b.page_id LIKE ? ESCAPE '\\'\n"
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
WikiResult<std::vector<RowValue<Read>>> scope_rows(Connection& conn, const char* sql,
                                                   std::string_view scope, Read read) {
  const ScopeRange range = scope_range(scope);
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  WIKI_TRY(stmt.bind_all(range.low, range.high, escape_like(scope) + "%"));
  return collect_readable_rows(stmt, read);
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
  WIKI_ASSIGN_OR_RETURN(std::vector<GraphEdge> edges,
                        scope_rows(conn, kScopeEdges, prefix, scope_edge_from_row));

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
