#include "wiki_engine/query/outline.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/query/tree_depth.h"

namespace wiki {
namespace {

using BlocksById = std::unordered_map<std::string, Block>;
// Keyed by parent id; none holds the top level.
using ChildrenByParent = std::map<std::optional<std::string>, std::vector<std::string>>;

WikiResult<std::vector<Block>> read_page_blocks(Connection& conn, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(blocks_table::kSelectByPage));
  WIKI_TRY(stmt.bind(1, page_id));
  return collect_rows(stmt, block_from_row);
}

Block root_block(std::string_view page_id, std::string title) {
  Block root;
  root.page_id = std::string(page_id);
  root.kind = BlockKind::Paragraph;
  root.content = std::move(title);
  return root;
}

// Places the blocks listed under the top level into `top` and each one's
// children under it, by an explicit stack rather than recursion, so the
// depth of a page costs no call frames. Takes each block out of `blocks`
// as it is placed, so no block is placed twice and a parent loop cannot
// go on forever.
WikiResult<std::vector<OutlineNode>> build_nodes(BlocksById& blocks,
                                                 const ChildrenByParent& children) {
  struct Level {
    std::vector<OutlineNode>* nodes;  // where this level's nodes go
    const std::vector<std::string>* ids;
    std::size_t next = 0;
  };
  std::vector<OutlineNode> top;
  std::vector<Level> open;
  if (auto listed = children.find(std::nullopt); listed != children.end()) {
    open.push_back({&top, &listed->second});
  }
  // Only the innermost open level appends, so the node whose children it
  // fills, and every outer level's list, stay where they are.
  while (!open.empty()) {
    Level& level = open.back();
    if (level.next == level.ids->size()) {
      open.pop_back();
      continue;
    }
    auto found = blocks.find((*level.ids)[level.next++]);
    if (found == blocks.end()) continue;
    OutlineNode& node = level.nodes->emplace_back();
    node.block = std::move(found->second);
    blocks.erase(found);
    auto listed = children.find(node.block.id);
    if (listed == children.end()) continue;
    if (open.size() >= kMaxTreeDepth) return failure(too_deep_error());
    open.push_back({&node.children, &listed->second});
  }
  return top;
}

}  // namespace

WikiResult<OutlineNode> page_outline(const WikiIndex& index, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return page_outline(conn.get(), page_id);
}

WikiResult<OutlineNode> page_outline(Connection& conn, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(std::vector<Block> rows, read_page_blocks(conn, page_id));
  // A page without a readable row still has an outline, only without title.
  WikiResult<Page> page = get_page(conn, page_id);
  OutlineNode root;
  root.block = root_block(page_id, page.ok() ? std::move(page).value().title : std::string());

  // The rows come in position order, so each parent's list is in sibling
  // order as it is filled.
  ChildrenByParent children;
  for (const Block& block : rows) children[block.parent_id].push_back(block.id);
  BlocksById blocks;
  for (Block& block : rows) {
    std::string id = block.id;
    blocks.insert_or_assign(std::move(id), std::move(block));
  }
  WIKI_ASSIGN_OR_RETURN(root.children, build_nodes(blocks, children));
  return root;
}

}  // namespace wiki
