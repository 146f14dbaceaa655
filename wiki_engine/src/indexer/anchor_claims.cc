#include "indexer/anchor_claims.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "indexer/ingest.h"
#include "indexer/wiki_walk.h"
#include "store/block_removal.h"
#include "store/blocks_table.h"
#include "store/properties_table.h"
#include "store/refs_table.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

// The block `?2` becomes the block `?1`, everything else of it unchanged:
// its row is copied under the new id, its children, references and text
// properties move over, and the old row goes. The review note is the id's
// state, not the text's, and goes with the id's other kept state.
constexpr char kCopyBlock[] =
    "INSERT INTO blocks (id, page_id, parent_id, position, depth, kind, heading_level, "
    "code_lang, media_path, content, src_line, created_at, updated_at) "
    "SELECT ?1, page_id, parent_id, position, depth, kind, heading_level, code_lang, "
    "media_path, content, src_line, created_at, updated_at FROM blocks WHERE id = ?2";
constexpr char kMoveChildren[] = "UPDATE blocks SET parent_id = ?1 WHERE parent_id = ?2";

template <typename T>
void append_for(std::vector<T>& to, std::vector<T>& from, std::string_view block_id) {
  for (T& item : from) {
    if (item.block_id == block_id) to.push_back(std::move(item));
  }
}

// The block `id` of the page `page_id` takes a fresh id in place; the kept
// state of `id` is added to `kept`.
WikiResult<void> give_up_in_place(StatementCache& tx, const std::string& page_id,
                                  const std::string& id, KeptBlockState& kept) {
  WIKI_ASSIGN_OR_RETURN(KeptBlockState held, load_page_block_meta(tx, page_id));
  append_for(kept.meta, held.meta, id);
  append_for(kept.history, held.history, id);
  append_for(kept.notes, held.notes, id);
  const std::string fresh = yielded_block_id(page_id, id, 1);
  for (const char* sql : {kCopyBlock, kMoveChildren}) WIKI_TRY(tx.run(sql, fresh, id));
  const std::string moved = json_text_object({{id, fresh}});
  for (const char* sql :
       {refs_table::kMoveToBlocks, properties_table::kMoveTextPropertiesToBlocks}) {
    WIKI_TRY(tx.run(sql, moved));
  }
  // What stays of it is its id's state, kept above.
  WIKI_TRY(delete_blocks(tx, json_text_array({id})));
  // The copy's label was written before the references moved to it.
  return refresh_fts_tags(tx, json_text_array({fresh}));
}

}  // namespace

std::string yielded_block_id(std::string_view page_id, std::string_view id, int occurrence) {
  // Hexadecimal digits are letters and digits, as an id's eight must be.
  const std::string digest = content_hash(std::string(page_id) + '\n' + std::string(id) + '\n' +
                                          std::to_string(occurrence));
  return "b-" + digest.substr(0, 8);
}

void yield_block_ids(PageRows& rows, const std::function<bool(const std::string&)>& taken) {
  std::unordered_set<std::string> yielded;
  for (const std::string& id : rows.anchored_ids) {
    if (taken(id)) yielded.insert(id);
  }
  if (yielded.empty()) return;
  // The page's ids are its own by now, so an anchored id names one block.
  std::unordered_map<std::string, std::string> renamed;
  for (Block& block : rows.blocks) {
    // A parent precedes its children, so it was renamed first.
    if (block.parent_id) {
      auto parent = renamed.find(*block.parent_id);
      if (parent != renamed.end()) block.parent_id = parent->second;
    }
    if (!yielded.count(block.id)) continue;
    std::string fresh = yielded_block_id(rows.id, block.id, 1);
    for (Ref& ref : block.refs) ref.src_block = fresh;
    renamed.emplace(block.id, fresh);
    block.id = std::move(fresh);
  }
  std::erase_if(rows.anchored_ids, [&](const std::string& id) { return yielded.count(id) > 0; });
}

WikiResult<void> settle_held_block_ids(StatementCache& tx, PageRows& rows, KeptBlockState& kept) {
  // Each id another page holds, with that page.
  std::unordered_map<std::string, std::string> holders;
  if (rows.anchored_ids.empty()) return {};
  {
    // One lookup for all the page's anchors, in their order.
    WIKI_ASSIGN_OR_RETURN(Statement * owners, tx.get(blocks_table::kSelectPagesOfIds));
    WIKI_TRY(owners->bind(1, json_text_array(rows.anchored_ids)));
    for (;;) {
      WIKI_ASSIGN_OR_RETURN(bool has_row, owners->step());
      if (!has_row) break;
      WIKI_ASSIGN_OR_RETURN(std::string id, owners->row().text(0));
      WIKI_ASSIGN_OR_RETURN(std::string page_id, owners->row().text(1));
      if (page_id != rows.id) holders.emplace(std::move(id), std::move(page_id));
    }
  }
  if (holders.empty()) return {};
  auto kept_by_holder = [&](const std::string& id) {
    auto holder = holders.find(id);
    return holder != holders.end() && precedes_in_walk(holder->second, rows.id);
  };
  yield_block_ids(rows, kept_by_holder);
  for (const auto& [id, page_id] : holders) {
    if (!precedes_in_walk(page_id, rows.id)) WIKI_TRY(give_up_in_place(tx, page_id, id, kept));
  }
  return {};
}

}  // namespace wiki
