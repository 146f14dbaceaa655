#include "indexer/anchor_claims.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "indexer/ingest.h"
#include "indexer/wiki_walk.h"
#include "store/block_removal.h"
#include "store/properties_table.h"
#include "store/refs_table.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

// Each id of the array ?1 that names a block, with its page, text and line.
constexpr char kSelectHolders[] =
    "SELECT b.id, b.page_id, b.content, b.src_line FROM json_each(?1) AS j "
    "CROSS JOIN blocks AS b ON b.id = j.value";
constexpr char kSelectPageLines[] = "SELECT id, src_line FROM blocks WHERE page_id = ?";
constexpr char kSelectYielded[] =
    "SELECT id, page_id FROM blocks WHERE id >= ?1 AND id < ?2 ORDER BY page_id";
constexpr char kSelectHeld[] =
    "SELECT j.value FROM json_each(?1) AS j WHERE j.value IN (SELECT id FROM blocks)";

// The block `?2` becomes the block `?1`, everything else of it unchanged:
// its row is copied under the new id, its children, references and text
// properties move over, and the old row goes. Only a block whose file
// carries the id is renamed so, and its flag already says it is anchored.
constexpr char kCopyBlock[] =
    "INSERT INTO blocks (id, page_id, parent_id, position, depth, kind, heading_level, "
    "code_lang, media_path, content, src_line, created_at, updated_at, anchored) "
    "SELECT ?1, page_id, parent_id, position, depth, kind, heading_level, code_lang, "
    "media_path, content, src_line, created_at, updated_at, anchored FROM blocks WHERE id = ?2";
constexpr char kMoveChildren[] = "UPDATE blocks SET parent_id = ?1 WHERE parent_id = ?2";

WikiResult<void> rename_block_in_place(StatementCache& tx, const std::string& from,
                                       const std::string& to) {
  for (const char* sql : {kCopyBlock, kMoveChildren}) WIKI_TRY(tx.run(sql, to, from));
  const std::string moved = json_text_object({{from, to}});
  for (const char* sql :
       {refs_table::kMoveToBlocks, properties_table::kMoveTextPropertiesToBlocks}) {
    WIKI_TRY(tx.run(sql, moved));
  }
  // A yielded block has no state of its own.
  WIKI_TRY(delete_blocks(tx, json_text_array({from})));
  // The copy's label was written before the references moved to it.
  return refresh_fts_tags(tx, json_text_array({to}));
}

std::vector<size_t> occurrences_of(const PageRows& rows, const std::string& id) {
  for (const PageRows::RepeatedAnchor& repeated : rows.repeated_anchors) {
    if (repeated.id == id) return repeated.blocks;
  }
  for (size_t i = 0; i < rows.blocks.size(); ++i) {
    if (rows.blocks[i].id == id) return {i};
  }
  return {};
}

// The occurrence number, in its page as indexed, of the block that holds
// `id` and starts on line `holder_line`: one more than the page's yielded
// occurrences of `id` above it.
WikiResult<int> indexed_occurrence(StatementCache& tx, const std::string& page_id,
                                   const std::string& id, int64_t holder_line, size_t most) {
  std::unordered_set<std::string> yielded;
  for (size_t n = 1; n <= most + 1; ++n) {
    yielded.insert(yielded_block_id(page_id, id, static_cast<int>(n)));
  }
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(kSelectPageLines));
  WIKI_TRY(stmt->bind(1, page_id));
  int occurrence = 1;
  for (;;) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
    if (!has_row) break;
    WIKI_ASSIGN_OR_RETURN(std::string block, stmt->row().text(0));
    WIKI_ASSIGN_OR_RETURN(int64_t line, stmt->row().int64(1));
    if (line < holder_line && yielded.count(block)) ++occurrence;
  }
  return occurrence;
}

}  // namespace

std::string yielded_block_id(std::string_view page_id, std::string_view id, int occurrence) {
  // Hexadecimal digits are letters and digits, as an id's eight must be.
  const std::string digest = content_hash(std::string(page_id) + '\n' + std::string(id) + '\n' +
                                          std::to_string(occurrence));
  return kYieldedIdPrefix + digest.substr(0, 7);
}

std::string drawn_block_id() {
  // The last seven of a fresh id's eight random characters.
  return kDrawnIdPrefix + new_block_id().substr(3);
}

bool is_drawn_block_id(std::string_view id) { return id.starts_with(kDrawnIdPrefix); }

uint64_t block_text_hash(std::string_view content) {
  return std::hash<std::string_view>{}(content);
}

void place_anchor(PageRows& rows, const std::string& id, std::optional<size_t> holder) {
  const std::vector<size_t> blocks = occurrences_of(rows, id);
  std::unordered_map<std::string, std::string> ids;
  for (size_t n = 0; n < blocks.size(); ++n) {
    std::string now = n == holder ? id : yielded_block_id(rows.id, id, static_cast<int>(n + 1));
    if (rows.blocks[blocks[n]].id != now) ids.emplace(rows.blocks[blocks[n]].id, std::move(now));
  }
  rename_row_blocks(rows, ids);
  const auto listed = std::find(rows.anchored_ids.begin(), rows.anchored_ids.end(), id);
  if (!holder && listed != rows.anchored_ids.end()) rows.anchored_ids.erase(listed);
}

size_t holding_occurrence(const PageRows& rows, const std::string& id, uint64_t content_hash,
                          int occurrence) {
  const std::vector<size_t> blocks = occurrences_of(rows, id);
  const auto same_text = [&](size_t n) {
    return block_text_hash(rows.blocks[blocks[n]].content) == content_hash;
  };
  const bool same_place = occurrence >= 1 && static_cast<size_t>(occurrence) <= blocks.size();
  // Of copies with the same text, the one in the same place.
  if (same_place && same_text(occurrence - 1)) return occurrence - 1;
  for (size_t n = 0; n < blocks.size(); ++n) {
    if (same_text(n)) return n;
  }
  return same_place ? occurrence - 1 : 0;
}

WikiResult<void> settle_held_block_ids(StatementCache& tx, PageRows& rows) {
  if (rows.anchored_ids.empty()) return {};
  struct Holder {
    std::string page_id;
    std::string content;
    int64_t line = 0;
  };
  std::unordered_map<std::string, Holder> holders;
  {
    // One lookup for all the page's anchors.
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(kSelectHolders));
    WIKI_TRY(stmt->bind(1, json_text_array(rows.anchored_ids)));
    for (;;) {
      WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
      if (!has_row) break;
      WIKI_ASSIGN_OR_RETURN(std::string id, stmt->row().text(0));
      Holder holder;
      WIKI_ASSIGN_OR_RETURN(holder.page_id, stmt->row().text(1));
      WIKI_ASSIGN_OR_RETURN(holder.content, stmt->row().text(2));
      WIKI_ASSIGN_OR_RETURN(holder.line, stmt->row().int64(3));
      // A page that holds an id once, as it gives it once, keeps it as it is.
      if (holder.page_id == rows.id && occurrences_of(rows, id).size() < 2) continue;
      holders.emplace(std::move(id), std::move(holder));
    }
  }
  for (const auto& [id, holder] : holders) {
    if (holder.page_id != rows.id) {
      place_anchor(rows, id, std::nullopt);
      continue;
    }
    const size_t count = occurrences_of(rows, id).size();
    WIKI_ASSIGN_OR_RETURN(int occurrence, indexed_occurrence(tx, rows.id, id, holder.line, count));
    place_anchor(rows, id,
                 holding_occurrence(rows, id, block_text_hash(holder.content), occurrence));
  }
  return {};
}

WikiResult<void> adopt_lost_ids(
    StatementCache& tx, const std::vector<std::string>& lost,
    const std::function<WikiResult<void>(const std::vector<std::string>&)>& restore) {
  if (lost.empty()) return {};
  // Yielded blocks are rare, and their ids share a prefix: one short range.
  std::unordered_map<std::string, std::vector<std::string>> yielded_by_page;
  std::unordered_set<std::string> yielded;
  {
    std::string end = kYieldedIdPrefix;
    end.back() += 1;
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(kSelectYielded));
    WIKI_TRY(stmt->bind_all(std::string(kYieldedIdPrefix), end));
    for (;;) {
      WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
      if (!has_row) break;
      WIKI_ASSIGN_OR_RETURN(std::string id, stmt->row().text(0));
      WIKI_ASSIGN_OR_RETURN(std::string page_id, stmt->row().text(1));
      yielded.insert(id);
      yielded_by_page[page_id].push_back(std::move(id));
    }
  }
  if (yielded.empty()) return {};
  std::vector<std::string> free_ids;
  {
    std::unordered_set<std::string> held;
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(kSelectHeld));
    WIKI_TRY(stmt->bind(1, json_text_array(lost)));
    for (;;) {
      WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
      if (!has_row) break;
      WIKI_ASSIGN_OR_RETURN(std::string id, stmt->row().text(0));
      held.insert(std::move(id));
    }
    for (const std::string& id : lost) {
      if (!held.count(id)) free_ids.push_back(id);
    }
  }
  std::vector<std::string> pages;
  for (const auto& [page_id, ids] : yielded_by_page) pages.push_back(page_id);
  std::sort(pages.begin(), pages.end(),
            [](const std::string& a, const std::string& b) { return precedes_in_walk(a, b); });
  std::vector<std::string> adopted;
  for (const std::string& id : free_ids) {
    for (const std::string& page_id : pages) {
      // A page that carries the id more than once yielded either its first
      // or its second occurrence; the first yielded one takes the id over.
      std::optional<std::string> carrier;
      for (int n = 1; n <= 2 && !carrier; ++n) {
        std::string candidate = yielded_block_id(page_id, id, n);
        if (yielded.count(candidate)) carrier = std::move(candidate);
      }
      if (!carrier) continue;
      WIKI_TRY(rename_block_in_place(tx, *carrier, id));
      yielded.erase(*carrier);
      adopted.push_back(id);
      break;
    }
  }
  if (adopted.empty()) return {};
  return restore(adopted);
}

WikiResult<void> adopt_lost_ids(StatementCache& tx, const std::vector<std::string>& lost,
                                const KeptBlockState& kept) {
  return adopt_lost_ids(tx, lost, [&](const std::vector<std::string>& adopted) {
    return restore_block_meta(tx, state_of_blocks(kept, {adopted.begin(), adopted.end()}));
  });
}

}  // namespace wiki
