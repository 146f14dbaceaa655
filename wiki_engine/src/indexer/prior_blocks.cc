/*
 * Takes a snapshot of the block rows in memory, so a full load can still ask who held an id once
 * the tables are emptied. One query fills a map from block id to page, text hash and occurrence; a
 * second gathers the drawn blocks by page. Both must run before the emptying, which is why the
 * load calls read between opening its transaction and starting the bulk load. The other methods
 * only look things up in these maps and run no SQL.
 */
#include "indexer/prior_blocks.h"

#include <algorithm>

#include "indexer/anchor_claims.h"
#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"

namespace wiki {
namespace {

constexpr char kSelectHolders[] = "SELECT id, page_id, content, src_line FROM blocks";
// 'b-1' is kDrawnIdPrefix: only drawn ids never given by an anchor pass on.
constexpr char kSelectDrawnBlocks[] =
    "SELECT b.page_id, b.id, b.kind, b.position, b.content FROM blocks b "
    "JOIN pages p ON p.id = b.page_id "
    "WHERE p.has_unanchored_blocks = 1 AND b.anchored = 0 AND substr(b.id, 1, 3) = 'b-1' "
    "ORDER BY b.page_id, b.position";

// Holds the hash in place of the text, so the contents of the whole wiki are not in memory at once
// while the rows are sorted.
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

struct DrawnRow {
  std::string page_id;
  std::string id;
  std::string content;
  uint32_t position = 0;
  BlockKind kind = BlockKind::Paragraph;
};

WikiResult<DrawnRow> drawn_from_row(const Row& row) {
  DrawnRow out;
  WIKI_ASSIGN_OR_RETURN(out.page_id, row.text(0));
  WIKI_ASSIGN_OR_RETURN(out.id, row.text(1));
  WIKI_ASSIGN_OR_RETURN(std::string kind, row.text(2));
  // A kind that does not parse becomes a paragraph instead of failing the row, so the block can
  // still pass its id on.
  out.kind = parse_block_kind(kind).value_or(BlockKind::Paragraph);
  WIKI_ASSIGN_OR_RETURN(int64_t position, row.int64(3));
  out.position = static_cast<uint32_t>(position);
  WIKI_ASSIGN_OR_RETURN(out.content, row.text(4));
  return out;
}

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
  // Each round takes one page's run of rows: with pages A, A, B the runs are [0, 2) and [2, 3). A
  // run has at least one row, so the loop moves on.
  for (size_t begin = 0; begin < rows.size();) {
    size_t end = begin;
    while (end < rows.size() && rows[end].page_id == rows[begin].page_id) ++end;
    // The index the name is about to get: with two pages listed, the next one is 2. Blocks store
    // this number instead of a copy of the page id.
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
  WIKI_ASSIGN_OR_RETURN(Statement * drawn, tx.get(kSelectDrawnBlocks));
  WIKI_ASSIGN_OR_RETURN(std::vector<DrawnRow> blocks,
                        collect_readable_rows(*drawn, drawn_from_row, "block"));
  // The query sorts by page and position, so appending keeps each page's blocks in page order.
  for (DrawnRow& row : blocks) {
    prior.unanchored_pages_[std::move(row.page_id)].push_back(
        Drawn{std::move(row.id), std::move(row.content), row.position, row.kind});
  }
  return prior;
}

// The page id returned is a view into pages_, so it must not outlive this object. An id without a
// readable row gives nullopt.
std::optional<PriorBlocks::Holder> PriorBlocks::holder(const std::string& id) const {
  const auto it = held_.find(id);
  if (it == held_.end()) return std::nullopt;
  return Holder{pages_[it->second.page], it->second.content_hash, it->second.occurrence};
}

// Returns copies, so the caller may erase from the list and ask again; a page without drawn blocks
// gives an empty one.
std::vector<Block> PriorBlocks::unanchored_page(const std::string& page_id) const {
  std::vector<Block> out;
  const auto it = unanchored_pages_.find(page_id);
  if (it == unanchored_pages_.end()) return out;
  out.reserve(it->second.size());
  for (const Drawn& drawn : it->second) {
    Block& block = out.emplace_back();
    block.id = drawn.id;
    block.page_id = page_id;
    block.content = drawn.content;
    block.position = drawn.position;
    block.kind = drawn.kind;
  }
  return out;
}

// The order is that of the hash map, so callers cannot rely on it.
std::vector<std::string> PriorBlocks::ids() const {
  std::vector<std::string> out;
  out.reserve(held_.size());
  for (const auto& [id, held] : held_) out.push_back(id);
  return out;
}

}  // namespace wiki
