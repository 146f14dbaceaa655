// The last steps of a parse, over the blocks in document order: a block made
// only of property lines gives them to the block before it and goes; an
// anchor-only paragraph gives its id to an unanchored block before it and
// goes; then parents are relinked (none when folded away) and positions
// numbered again among siblings.
#pragma once

#include <vector>

#include "wiki_engine/parser/parsed_page.h"

namespace wiki {

std::vector<ParsedBlock> fold_blocks(std::vector<ParsedBlock> nodes);

}  // namespace wiki
