/*
 * Turns an id into one labelled graph node by asking the pages first, then the blocks, and
 * settling for a bare target when neither knows it. The label and kind come from one two-column
 * query, the review state from a second read, and the risk mark is derived from that state.
 * Callers hand in the statement cache and the node set, so both are shared by all the lookups of
 * one graph.
 */
#include "query/graph_nodes.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr size_t kLabelChars = 42;

// One pass over the page's blocks counts the three states that can decide.
constexpr char kPageReviewCounts[] =
    "SELECT COALESCE(SUM(m.verification = 'flagged'), 0),\n"
    "       COALESCE(SUM(m.verification = 'rejected'), 0),\n"
    "       COALESCE(SUM(m.block_id IS NULL OR m.verification = 'unreviewed'), 0)\n"
    "FROM blocks b\n"
    "LEFT JOIN block_meta m ON m.block_id = b.id\n"
    "WHERE b.page_id = ?";

// The two texts of the first row of `sql` for `id`; none without a row or
// when the row cannot be read.
WikiResult<std::optional<std::pair<std::string, std::string>>> two_texts(StatementCache& cache,
                                                                         const char* sql,
                                                                         std::string_view id) {
  using Texts = std::optional<std::pair<std::string, std::string>>;
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, cache.get(sql));
  WIKI_TRY(stmt->bind(1, id));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
  if (!has_row) return Texts();
  // Both columns are read before either is judged, and a failed read gives the same empty answer
  // as a missing row, so the caller goes on to its next lookup instead of stopping.
  WikiResult<std::string> first = stmt->row().text(0);
  WikiResult<std::string> second = stmt->row().text(1);
  if (!first.ok() || !second.ok()) return Texts();
  return Texts(std::pair(std::move(first).value(), std::move(second).value()));
}

}  // namespace

WikiResult<void> read_edge_reference(const Row& row, int first, GraphEdge& edge) {
  WIKI_ASSIGN_OR_RETURN(edge.kind, row.text(first));
  WIKI_ASSIGN_OR_RETURN(edge.raw_text, row.optional_text(first + 1));
  WIKI_ASSIGN_OR_RETURN(edge.src_page, row.optional_text(first + 2));
  WIKI_ASSIGN_OR_RETURN(std::optional<int64_t> line, row.optional_int64(first + 3));
  // Cleared first, so an edge that already had a line does not keep it when this row has none.
  // With `first` = 1 the kind is column 1 and the line column 4.
  edge.src_line.reset();
  if (line) edge.src_line = static_cast<uint32_t>(*line);
  return {};
}

GraphNode reviewed_graph_node(std::string id, std::string label, std::string kind,
                              std::string verification) {
  // Worked out before the return moves `verification` away. "unreviewed" and "approved" both give
  // false.
  const bool risk = verification == "flagged" || verification == "rejected";
  return GraphNode{std::move(id), std::move(label), std::move(kind), std::move(verification), risk};
}

void GraphNodes::add(GraphNode node) {
  // The set takes its own copy of the id, which leaves the node whole for the move into the
  // vector.
  if (!ids_.insert(node.id).second) return;
  nodes_.push_back(std::move(node));
}

WikiResult<std::string> page_review_status(StatementCache& sql, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, sql.get(kPageReviewCounts));
  WIKI_TRY(stmt->bind(1, page_id));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
  if (!has_row) return std::string("approved");  // an aggregate always has its row
  const Row row = stmt->row();
  WIKI_ASSIGN_OR_RETURN(int64_t flagged, row.int64(0));
  WIKI_ASSIGN_OR_RETURN(int64_t rejected, row.int64(1));
  WIKI_ASSIGN_OR_RETURN(int64_t unreviewed, row.int64(2));
  // The order of the tests is the precedence: counts of 0, 2 and 5 give "rejected", however many
  // blocks are still unreviewed. A page without blocks has 0 in all three, since COALESCE replaces
  // the NULL of an empty SUM.
  if (flagged > 0) return std::string("flagged");
  if (rejected > 0) return std::string("rejected");
  if (unreviewed > 0) return std::string("unreviewed");
  return std::string("approved");
}

WikiResult<void> graph_node_for_id(StatementCache& sql, GraphNodes& nodes, std::string_view id,
                                   std::string_view ref_kind) {
  // Spares the queries for a known id; the node made first stays, whatever `ref_kind` comes later.
  if (nodes.contains(id)) return {};
  WIKI_ASSIGN_OR_RETURN(auto page, two_texts(sql, pages_table::kSelectGraphNode, id));
  if (page) {
    WIKI_ASSIGN_OR_RETURN(std::string status, page_review_status(sql, id));
    nodes.add(reviewed_graph_node(std::string(id), std::move(page->first), std::move(page->second),
                                  std::move(status)));
    return {};
  }
  WIKI_ASSIGN_OR_RETURN(auto block, two_texts(sql, blocks_table::kSelectGraphNode, id));
  if (block) {
    WIKI_ASSIGN_OR_RETURN(std::string verification, block_verification(sql.connection(), id));
    const std::string_view content = block->first;
    // The label is a string of its own, cut by characters and not bytes; `content` only views
    // `block->first`, which stays in place while `block->second` is moved.
    std::string label(content.empty() ? id : utf8_prefix(content, kLabelChars));
    nodes.add(reviewed_graph_node(std::string(id), std::move(label), std::move(block->second),
                                  std::move(verification)));
    return {};
  }
  const std::string_view kind = ref_kind == "tag"     ? "tag"
                                : ref_kind == "media" ? "media"
                                                      : "target";
  // With no page or block behind it there is nothing to review, hence no verification and no risk.
  nodes.add(GraphNode{std::string(id), std::string(id), std::string(kind), std::nullopt, false});
  return {};
}

}  // namespace wiki
