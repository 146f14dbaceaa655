// The check every block edit makes before it writes: the new text, parsed
// again, holds the blocks the edit wrote and every other block as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/parser/parsed_page.h"

namespace wiki {

// True when `after` holds an anchored block for each id of `written`, and
// its other blocks are those of `before` but `replaced`, in order, each
// with its kind, text and anchor. Pass an empty `replaced` for an insert.
bool reads_back(const ParsedPage& before, std::string_view replaced, const ParsedPage& after,
                const std::vector<std::string>& written);

// True when both pages hold the same blocks, each with its kind, text and
// anchor, in whatever order: a move changes nothing else.
bool same_blocks(const ParsedPage& before, const ParsedPage& after);

// True when `after` holds the blocks of `before` but those that begin on
// lines [first, end), in order, each with its kind, text and anchor.
bool reads_back_without(const ParsedPage& before, size_t first, size_t end,
                        const ParsedPage& after);

// "the edit would not read back as block {id}".
std::string would_not_read_back_text(std::string_view id);

}  // namespace wiki
