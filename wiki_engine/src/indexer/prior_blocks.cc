#include "indexer/prior_blocks.h"

#include <algorithm>

#include "indexer/anchor_claims.h"
#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"

namespace wiki {
namespace {

constexpr char kSelectHolders[] = "SELECT id, page_id, content, src_line FROM blocks";
constexpr char kSelectUnanchoredPages[] =
    "SELECT b.* FROM blocks b JOIN pages p ON p.id = b.page_id "
    "WHERE p.has_unanchored_blocks = 1 ORDER BY b.page_id, b.position";

struct HolderRow {
  std::string id;
  std::string page_id;
  uint64_t content_hash = 0;
  int64_t line = 0;
};

WikiResult<HolderRow> holder_from_row(const Row& row) {
  HolderRow out;
  WIKI_ASSIGN_OR_RETURN(out.id, row.text(0));
  WIKI_ASSIGN_OR_RETURN(out.page_id, row.text(1));
  WIKI_ASSIGN_OR_RETURN(std::string content, row.text(2));
  out.content_hash = block_text_hash(content);
  WIKI_ASSIGN_OR_RETURN(out.line, row.int64(3));
  return out;
}

bool is_yielded(std::string_view id) { return id.starts_with(kYieldedIdPrefix); }

}  // namespace

WikiResult<PriorBlocks> PriorBlocks::read(StatementCache& tx) {
  PriorBlocks prior;
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(kSelectHolders));
  WIKI_ASSIGN_OR_RETURN(std::vector<HolderRow> rows,
                        collect_readable_rows(*stmt, holder_from_row, "block"));
  // By page, so that each page is named once.
  std::sort(rows.begin(), rows.end(),
            [](const HolderRow& a, const HolderRow& b) { return a.page_id < b.page_id; });
  prior.held_.reserve(rows.size());
  for (size_t begin = 0; begin < rows.size();) {
    size_t end = begin;
    while (end < rows.size() && rows[end].page_id == rows[begin].page_id) ++end;
    const uint32_t page = static_cast<uint32_t>(prior.pages_.size());
    prior.pages_.push_back(rows[begin].page_id);
    // The page's yielded blocks, which count among the occurrences of the
    // ids its file repeats.
    std::vector<const HolderRow*> yielded;
    for (size_t i = begin; i < end; ++i) {
      if (is_yielded(rows[i].id)) yielded.push_back(&rows[i]);
    }
    for (size_t i = begin; i < end; ++i) {
      Held held{page, rows[i].content_hash, 1};
      for (const HolderRow* other : yielded) {
        if (other->line >= rows[i].line) continue;
        for (size_t n = 1; n <= yielded.size() + 1; ++n) {
          if (other->id == yielded_block_id(rows[i].page_id, rows[i].id, static_cast<int>(n))) {
            held.occurrence += 1;
            break;
          }
        }
      }
      prior.held_.emplace(std::move(rows[i].id), held);
    }
    begin = end;
  }
  WIKI_ASSIGN_OR_RETURN(Statement * pages, tx.get(kSelectUnanchoredPages));
  WIKI_ASSIGN_OR_RETURN(std::vector<Block> blocks,
                        collect_readable_rows(*pages, block_from_row, "block"));
  for (Block& block : blocks) {
    std::string page_id = block.page_id;
    prior.unanchored_pages_[std::move(page_id)].push_back(std::move(block));
  }
  return prior;
}

std::optional<PriorBlocks::Holder> PriorBlocks::holder(const std::string& id) const {
  const auto it = held_.find(id);
  if (it == held_.end()) return std::nullopt;
  return Holder{pages_[it->second.page], it->second.content_hash, it->second.occurrence};
}

const std::vector<Block>& PriorBlocks::unanchored_page(const std::string& page_id) const {
  static const std::vector<Block> kNone;
  const auto it = unanchored_pages_.find(page_id);
  return it == unanchored_pages_.end() ? kNone : it->second;
}

std::vector<std::string> PriorBlocks::ids() const {
  std::vector<std::string> out;
  out.reserve(held_.size());
  for (const auto& [id, held] : held_) out.push_back(id);
  return out;
}

}  // namespace wiki
