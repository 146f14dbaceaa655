/*
 * Compares the parse of a page before an edit with the parse after it, so that a caller can refuse
 * text that would read differently. Two of the checks walk both block lists in step and fail at
 * the first mismatch; the one for moves compares them as unordered collections. The ordered check
 * for written blocks also looks at list nesting, which kind, text and anchor alone would not
 * reveal.
 */
#include "read_back.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace wiki {
namespace {

// Ids count only between anchored blocks, so two unanchored blocks with equal kind and content
// match whatever their ids are.
bool same_block(const ParsedBlock& a, const ParsedBlock& b) {
  return a.kind == b.kind && a.content == b.content && a.anchored == b.anchored &&
         (!a.anchored || a.id == b.id);
}

const ParsedBlock* parent_of(const ParsedPage& page, const ParsedBlock& block) {
  return block.parent ? &page.blocks[*block.parent] : nullptr;
}

// A block under a list item stays under the same one, and one under none
// stays so, unless its parent was the block replaced. Sections may change:
// a heading written or unwritten takes the blocks below it in or out.
bool same_list_parent(const ParsedPage& before, const ParsedBlock& old_block,
                      const ParsedPage& after, const ParsedBlock& new_block,
                      std::string_view replaced) {
  const ParsedBlock* was = parent_of(before, old_block);
  const ParsedBlock* now = parent_of(after, new_block);
  // The replaced block may come back as another kind or as several blocks, so its former children
  // may have any parent.
  if (was && was->anchored && !replaced.empty() && was->id == replaced) return true;
  const bool was_item = was && was->kind == BlockKind::ListItem;
  const bool now_item = now && now->kind == BlockKind::ListItem;
  if (!was_item && !now_item) return true;
  return was_item && now_item && same_block(*was, *now);
}

// A multiset, so that a repeated paragraph lost or doubled still shows. The views point into
// `page`, which must outlive the result.
std::multiset<std::tuple<BlockKind, std::string_view, std::string_view>> block_set(
    const ParsedPage& page) {
  std::multiset<std::tuple<BlockKind, std::string_view, std::string_view>> out;
  for (const ParsedBlock& block : page.blocks) {
    out.emplace(block.kind, block.content,
                block.anchored ? std::string_view(block.id) : std::string_view());
  }
  return out;
}

}  // namespace

bool same_blocks(const ParsedPage& before, const ParsedPage& after) {
  return block_set(before) == block_set(after);
}

bool reads_back(const ParsedPage& before, std::string_view replaced, const ParsedPage& after,
                const std::vector<std::string>& written) {
  const std::set<std::string_view> written_ids(written.begin(), written.end());
  std::set<std::string_view> found;
  std::vector<const ParsedBlock*> kept;
  for (const ParsedBlock& block : after.blocks) {
    if (block.anchored && written_ids.contains(block.id)) {
      // A written id that turns up on two blocks fails here, since a set alone would hide the
      // second.
      if (!found.insert(block.id).second) return false;
    } else {
      kept.push_back(&block);
    }
  }
  // Each found id is a written one, so equal sizes mean that none is missing.
  if (found.size() != written_ids.size()) return false;
  size_t k = 0;
  for (const ParsedBlock& block : before.blocks) {
    if (block.anchored && !replaced.empty() && block.id == replaced) continue;
    // With blocks A, B, C before, B replaced and B, X written, a page A, B, X, C leaves A, C in
    // `kept`, and both are matched in turn.
    if (k == kept.size() || !same_block(block, *kept[k])) return false;
    if (!same_list_parent(before, block, after, *kept[k], replaced)) return false;
    ++k;
  }
  // Blocks left over in `kept` were neither written nor there before.
  return k == kept.size();
}

bool reads_back_without(const ParsedPage& before, size_t first, size_t end,
                        const ParsedPage& after) {
  size_t k = 0;
  for (const ParsedBlock& block : before.blocks) {
    // `src_line` counts from 1 and the range from 0: with first 4 and end 6, the blocks at
    // `src_line` 5 and 6 are left out. A `src_line` of 0 is taken as the first line.
    const size_t line = block.src_line == 0 ? 0 : block.src_line - 1;
    if (first <= line && line < end) continue;
    if (k == after.blocks.size() || !same_block(block, after.blocks[k])) return false;
    ++k;
  }
  return k == after.blocks.size();
}

std::string would_not_read_back_text(std::string_view id) {
  return "the edit would not read back as block " + std::string(id);
}

}  // namespace wiki
