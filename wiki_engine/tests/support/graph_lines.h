// A graph as lines of text, for comparing whole graphs in tests: nodes as
// "id|label|kind|verification|risk" ("-" for none, risk 0 or 1), edges as
// "source>target|kind|raw text|source block|source page|line".
#pragma once

#include <string>
#include <vector>

#include "wiki_engine/records/graph.h"

namespace wiki::testing {

inline std::vector<std::string> node_lines(const Graph& graph) {
  std::vector<std::string> out;
  for (const GraphNode& n : graph.nodes) {
    out.push_back(n.id + "|" + n.label + "|" + n.kind + "|" + n.verification.value_or("-") + "|" +
                  (n.review_risk ? "1" : "0"));
  }
  return out;
}

inline std::vector<std::string> node_ids(const Graph& graph) {
  std::vector<std::string> out;
  for (const GraphNode& n : graph.nodes) out.push_back(n.id);
  return out;
}

inline std::vector<std::string> edge_lines(const Graph& graph) {
  std::vector<std::string> out;
  for (const GraphEdge& e : graph.edges) {
    out.push_back(e.source + ">" + e.target + "|" + e.kind + "|" + e.raw_text.value_or("-") + "|" +
                  e.src_block_id.value_or("-") + "|" + e.src_page.value_or("-") + "|" +
                  (e.src_line ? std::to_string(*e.src_line) : "-"));
  }
  return out;
}

}  // namespace wiki::testing
