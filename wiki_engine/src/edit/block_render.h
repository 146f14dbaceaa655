// The Markdown the editor writes for a new or changed block: one template
// per block kind, the block's anchor at the end of its last line, its
// "key:: value" lines and, below it, its children with fresh ids.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/records/block_ops.h"

namespace wiki {

struct RenderedBlock {
  std::string markdown;  // every line ends with "\n"
  // The ids written for the block itself, in text order: one, except for a
  // paragraph split into several blocks.
  std::vector<std::string> ids;
  // One entry per direct child: the child's own ids, then those of all its
  // descendants in text order.
  std::vector<std::vector<std::string>> child_ids;
};

// Children of a heading, image or formula stand at its indentation, not
// two spaces deeper.
bool children_keep_indent(BlockKind kind);

// The kind a block of `kind` is written as under a `parent`: the text of a
// list item's child paragraph or heading would run on as the item's own
// text, so it is written as a nested item.
BlockKind kind_under(BlockKind parent, BlockKind kind);

// Renders `op` with `id` as its anchor, every line starting with `indent`.
// Children are indented two spaces further, except under a heading, image
// or math block. Draws fresh ids for children and split-off paragraphs.
RenderedBlock render_block_markdown(std::string_view id, const WriteBlockOp& op,
                                    std::string_view indent);

}  // namespace wiki
