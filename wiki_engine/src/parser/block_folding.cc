/*
 * Merges blocks that exist only to describe a neighbour, then repairs the links between those that
 * remain. `fold_blocks` makes two passes: the first tests blocks with `property_only_block`, the
 * second looks for paragraphs holding just an anchor. Parents are indices into the incoming
 * `nodes`, so `origin` and `final_index` carry an old index through both passes to its place in
 * `result`.
 */
#include "block_folding.h"

#include <map>
#include <optional>
#include <string_view>

#include "wiki_engine/syntax/inline_refs.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// Every non-blank line, trimmed and without leading "- ", is a property line.
std::optional<std::vector<Property>> property_only_block(std::string_view content) {
  std::vector<Property> pairs;
  bool any = false;
  for (std::string_view line : split_lines(content)) {
    std::string_view trimmed = trim_unicode(line);
    if (trimmed.empty()) continue;
    any = true;
    while (trimmed.starts_with("- ")) trimmed.remove_prefix(2);
    auto line_pairs = parse_property_line(trim_unicode(trimmed));
    if (!line_pairs) return std::nullopt;
    pairs.insert(pairs.end(), line_pairs->begin(), line_pairs->end());
  }
  // A wholly blank block has no properties to give; it must stay for the anchor pass.
  if (!any) return std::nullopt;
  return pairs;
}

}  // namespace

std::vector<ParsedBlock> fold_blocks(std::vector<ParsedBlock> nodes) {
  std::vector<std::optional<size_t>> final_index(nodes.size());

  std::vector<ParsedBlock> props_folded;
  std::vector<size_t> origin;  // node index of each props_folded block
  for (size_t i = 0; i < nodes.size(); ++i) {
    // The first block has none before it to take its properties, so it stays.
    if (!props_folded.empty()) {
      if (auto pairs = property_only_block(nodes[i].content)) {
        auto& target = props_folded.back().properties;
        target.insert(target.end(), pairs->begin(), pairs->end());
        continue;
      }
    }
    origin.push_back(i);
    props_folded.push_back(std::move(nodes[i]));
  }

  std::vector<ParsedBlock> result;
  for (size_t k = 0; k < props_folded.size(); ++k) {
    ParsedBlock& block = props_folded[k];
    if (block.anchored && block.kind == BlockKind::Paragraph &&
        trim_unicode(block.content).empty() && !result.empty() && !result.back().anchored) {
      result.back().id = std::move(block.id);
      result.back().anchored = true;
      continue;
    }
    final_index[origin[k]] = result.size();
    result.push_back(std::move(block));
  }

  std::map<std::optional<size_t>, uint32_t> counters;
  for (ParsedBlock& block : result) {
    // With nodes 0, 1, 2 and node 1 folded, final_index is {0, none, 1}: a child of 2 gets parent
    // 1, a child of 1 gets none.
    if (block.parent) block.parent = final_index[*block.parent];
    block.position = counters[block.parent]++;
  }
  return result;
}

}  // namespace wiki
