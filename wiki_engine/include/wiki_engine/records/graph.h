// The reference graph of pages, blocks and reference targets, as the graph
// view draws it; the whole-wiki graph and a block's neighbourhood share it.
// Written with every key, an absent optional value as null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"

namespace wiki {

struct GraphNode {
  std::string id;  // a page id, a block id or any other reference target
  std::string label;
  // A page's kind text ("page" without one), a block's kind text, or
  // "tag", "media", "target" for other targets.
  std::string kind;
  // A page's review status or a block's verification; none otherwise.
  std::optional<std::string> verification;
  bool review_risk = false;  // verification is "flagged" or "rejected"

  bool operator==(const GraphNode&) const = default;
};

struct GraphEdge {
  std::string source;
  std::string target;
  std::string kind;  // a reference kind text, or "contains" from a page to its block
  std::optional<std::string> raw_text;
  std::optional<std::string> src_block_id;
  std::optional<std::string> src_page;
  std::optional<uint32_t> src_line;

  bool operator==(const GraphEdge&) const = default;
};

struct Graph {
  std::vector<GraphNode> nodes;  // each id once
  std::vector<GraphEdge> edges;
};

template <>
struct RecordTraits<GraphNode> {
  static constexpr std::string_view name = "GraphNode";
  static inline const auto fields = std::make_tuple(
      field("id", &GraphNode::id), field("label", &GraphNode::label),
      field("kind", &GraphNode::kind), optional_field("verification", &GraphNode::verification),
      field("review_risk", &GraphNode::review_risk));
};

template <>
struct RecordTraits<GraphEdge> {
  static constexpr std::string_view name = "GraphEdge";
  static inline const auto fields = std::make_tuple(
      field("source", &GraphEdge::source), field("target", &GraphEdge::target),
      field("kind", &GraphEdge::kind), optional_field("raw_text", &GraphEdge::raw_text),
      optional_field("src_block_id", &GraphEdge::src_block_id),
      optional_field("src_page", &GraphEdge::src_page),
      optional_field("src_line", &GraphEdge::src_line));
};

template <>
struct RecordTraits<Graph> {
  static constexpr std::string_view name = "Graph";
  static inline const auto fields =
      std::make_tuple(field("nodes", &Graph::nodes), field("edges", &Graph::edges));
};

}  // namespace wiki
