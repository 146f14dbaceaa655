#include "wiki_engine/query/outline.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"
#include "wiki_engine/query/query_pages.h"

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

// Takes each block out of `blocks` as it is placed, so no block is placed
// twice and a parent loop cannot recurse forever.
std::vector<OutlineNode> build_nodes(const std::optional<std::string>& parent, BlocksById& blocks,
                                     const ChildrenByParent& children) {
  std::vector<OutlineNode> nodes;
  const auto listed = children.find(parent);
  if (listed == children.end()) return nodes;
  for (const std::string& id : listed->second) {
    auto found = blocks.find(id);
    if (found == blocks.end()) continue;
    OutlineNode node;
    node.block = std::move(found->second);
    blocks.erase(found);
    node.children = build_nodes(node.block.id, blocks, children);
    nodes.push_back(std::move(node));
  }
  return nodes;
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
  root.children = build_nodes(std::nullopt, blocks, children);
  return root;
}

}  // namespace wiki
