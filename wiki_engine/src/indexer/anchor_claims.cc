#include "indexer/anchor_claims.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "indexer/ingest.h"
#include "indexer/wiki_walk.h"
#include "store/blocks_table.h"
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
constexpr char kMoveRefs[] = "UPDATE refs SET src_block = ?1 WHERE src_block = ?2";
constexpr char kMoveProperties[] =
    "UPDATE properties SET block_id = ?1 WHERE block_id = ?2 AND key <> 'review_note'";
constexpr char kDeleteBlock[] = "DELETE FROM blocks WHERE id = ?";

template <typename... Values>
WikiResult<void> run(StatementCache& tx, const char* sql, const Values&... values) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(sql));
  WIKI_TRY(stmt->bind_all(values...));
  return stmt->run();
}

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
  for (const char* sql : {kCopyBlock, kMoveChildren, kMoveRefs, kMoveProperties}) {
    WIKI_TRY(run(tx, sql, fresh, id));
  }
  WIKI_TRY(run(tx, kDeleteBlock, id));
  return refresh_fts_tags(tx, page_id);
}

}  // namespace

std::string yielded_block_id(std::string_view page_id, std::string_view id, int occurrence) {
  // Hexadecimal digits are letters and digits, as an id's eight must be.
  const std::string digest = content_hash(std::string(page_id) + '\n' + std::string(id) + '\n' +
                                          std::to_string(occurrence));
  return "b-" + digest.substr(0, 8);
}

std::string unanchored_block_id(std::string_view page_id, int place,
                                const std::function<bool(const std::string&)>& taken) {
  for (int attempt = 0;; ++attempt) {
    // "@" keeps these inputs apart from those of yielded ids, which hold a
    // block id where this holds the place.
    std::string id = "b-" + content_hash(std::string(page_id) + "\n@" + std::to_string(place) +
                                         "\n" + std::to_string(attempt))
                                .substr(0, 8);
    if (!taken(id)) return id;
  }
}

void yield_block_ids(PageRows& rows, const std::function<bool(const std::string&)>& claimed,
                     const std::function<bool(const std::string&)>& taken) {
  std::unordered_map<std::string, std::string> renamed;
  std::unordered_set<std::string> anchored;
  for (const std::string& id : rows.anchored_ids) {
    if (claimed(id)) {
      renamed.emplace(id, yielded_block_id(rows.id, id, 1));
    } else {
      anchored.insert(id);
    }
  }
  int place = 0;
  for (size_t i = 0; i < rows.blocks.size(); ++i) {
    if (!rows.unanchored[i]) continue;
    const std::string& id = rows.blocks[i].id;
    if (taken(id)) {
      renamed.emplace(id, unanchored_block_id(rows.id, place, [&](const std::string& other) {
                        return other == id || anchored.count(other) > 0 || taken(other);
                      }));
    }
    ++place;
  }
  if (renamed.empty()) return;
  // The page's ids are its own by now, so an id names one block.
  for (Block& block : rows.blocks) {
    // A parent precedes its children, so it was renamed first.
    if (block.parent_id) {
      auto parent = renamed.find(*block.parent_id);
      if (parent != renamed.end()) block.parent_id = parent->second;
    }
    auto fresh = renamed.find(block.id);
    if (fresh == renamed.end()) continue;
    for (Ref& ref : block.refs) ref.src_block = fresh->second;
    block.id = fresh->second;
  }
  std::erase_if(rows.anchored_ids, [&](const std::string& id) { return renamed.count(id) > 0; });
}

WikiResult<void> settle_held_block_ids(StatementCache& tx, PageRows& rows, KeptBlockState& kept) {
  WIKI_ASSIGN_OR_RETURN(Statement * owner, tx.get(blocks_table::kSelectPageOfBlock));
  // The page other than this one that holds `id`, if any; a failing
  // lookup counts as none, and the write then reports the clash.
  auto holder_of = [&](const std::string& id) -> std::optional<std::string> {
    if (!owner->bind(1, id).ok()) return std::nullopt;
    WikiResult<bool> has_row = owner->step();
    std::optional<std::string> page_id;
    if (has_row.ok() && *has_row) {
      if (auto text = owner->row().text(0); text.ok() && *text != rows.id) page_id = *text;
    }
    owner->reset();
    return page_id;
  };
  // Each anchored id another page holds, with that page.
  std::unordered_map<std::string, std::string> holders;
  for (const std::string& id : rows.anchored_ids) {
    if (auto page_id = holder_of(id)) holders.emplace(id, std::move(*page_id));
  }
  auto kept_by_holder = [&](const std::string& id) {
    auto holder = holders.find(id);
    return holder != holders.end() && precedes_in_walk(holder->second, rows.id);
  };
  yield_block_ids(rows, kept_by_holder,
                  [&](const std::string& id) { return holder_of(id).has_value(); });
  for (const auto& [id, page_id] : holders) {
    if (!precedes_in_walk(page_id, rows.id)) WIKI_TRY(give_up_in_place(tx, page_id, id, kept));
  }
  return {};
}

}  // namespace wiki
