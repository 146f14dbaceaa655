// The reference graph of the whole wiki or of the pages under a prefix of
// page ids, as the graph view shows it.
#pragma once

#include <optional>
#include <string_view>

#include "wiki_engine/records/graph.h"
#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The pages whose id begins with `scope` (every page when it is absent or
// empty; ASCII case ignored, "%" and "_" only themselves), the first 300 by
// id, as nodes; one edge per reference held by a block of those pages, the
// first 600 by page id; and a node for each end of every edge, in edge
// order (source, then target). Edges are not merged. A row that cannot be
// read is left out; a failing query fails the graph.
WikiResult<Graph> build_graph(const WikiIndex& index, std::optional<std::string_view> scope);
WikiResult<Graph> build_graph(Connection& conn, std::optional<std::string_view> scope);

}  // namespace wiki
