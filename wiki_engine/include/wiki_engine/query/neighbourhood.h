// The graph around one id: a page id, a block id or any other reference
// target, walked breadth first.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "wiki_engine/records/graph.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The depth and node limit a walk uses for what its caller asked.
struct NeighbourBounds {
  uint32_t depth = 2;    // absent: 2; 0 counts as 1; at most 4
  uint32_t nodes = 120;  // absent: 120; else from 10 to 300
};
NeighbourBounds neighbour_bounds(std::optional<uint32_t> depth, std::optional<uint32_t> limit);

// Walks from `start` (its node always first) and expands each id reached
// in fewer than the depth's steps, while fewer nodes than the limit are
// known: a page id (one that ends with ".md" or holds a "/") to its first
// 80 blocks by position ("contains" edges), any id to the references its
// block holds and to the references that point at it (target equal, or
// ending with "#" and the id), at most 100 each way, each group by kind.
// Every edge found is listed; an id is expanded at most once, so cycles
// end. A row that cannot be read is left out; a failing query fails the
// walk.
WikiResult<Graph> block_neighbors(const WikiIndex& index, std::string_view start,
                                  std::optional<uint32_t> depth, std::optional<uint32_t> limit);
WikiResult<Graph> block_neighbors(Connection& conn, std::string_view start,
                                  std::optional<uint32_t> depth, std::optional<uint32_t> limit);

}  // namespace wiki
