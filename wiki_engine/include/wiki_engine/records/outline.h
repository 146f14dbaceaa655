// OutlineNode: a block with its child blocks, the shape of a page outline.
// The root node stands for the page; its block's content is the page title.
#pragma once

#include <vector>

#include "wiki_engine/records/block.h"

namespace wiki {

struct OutlineNode {
  Block block;
  std::vector<OutlineNode> children;
};

}  // namespace wiki
