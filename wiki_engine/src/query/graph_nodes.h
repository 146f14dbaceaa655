// The nodes of a reference graph: one per id, labelled and marked with its
// review state by what the id names in the index. The whole-wiki graph and
// the neighbourhood walk build their nodes here.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/records/graph.h"
#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The nodes in the order they were added, each id once.
class GraphNodes {
 public:
  size_t size() const { return nodes_.size(); }
  bool contains(std::string_view id) const { return ids_.find(id) != ids_.end(); }
  // A node whose id is already there is dropped.
  void add(GraphNode node);
  std::vector<GraphNode> take() { return std::move(nodes_); }

 private:
  std::vector<GraphNode> nodes_;
  std::set<std::string, std::less<>> ids_;
};

// Reads the reference columns an edge takes from a row, four in a row from
// `first`: the kind text, then the raw text, the holding block's page and
// its line (each of these three may be NULL).
WikiResult<void> read_edge_reference(const Row& row, int first, GraphEdge& edge);

// A page or block node; `review_risk` follows from `verification`.
GraphNode reviewed_graph_node(std::string id, std::string label, std::string kind,
                              std::string verification);

// "flagged" when a block of the page is flagged, else "rejected" when one
// is rejected, else "unreviewed" when one is unreviewed or has no
// metadata, else "approved" (so also for a page without blocks).
WikiResult<std::string> page_review_status(StatementCache& sql, std::string_view page_id);

// Adds the node for `id` unless there is one: a page (its title, its kind
// or "page", its review status), else a block (its first 42 characters, or
// its id when empty; its kind; its verification), else a plain target
// labelled with the id, of kind "tag" or "media" when `ref_kind` (the kind
// of the reference that reached it, empty for none) is that, else
// "target". A failing query is an error; a row that cannot be read counts
// as no row.
WikiResult<void> graph_node_for_id(StatementCache& sql, GraphNodes& nodes, std::string_view id,
                                   std::string_view ref_kind);

}  // namespace wiki
