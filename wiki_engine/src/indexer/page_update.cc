#include "indexer/page_update.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "indexer/ingest.h"
#include "sqlite/collect_rows.h"
#include "sqlite/scoped_pragma.h"
#include "store/block_removal.h"
#include "store/blocks_table.h"
#include "store/properties_table.h"
#include "store/refs_table.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/records/enums.h"

namespace wiki {
namespace {

using PropertyRows = std::vector<std::pair<std::string, std::string>>;

constexpr char kSelectPage[] = "SELECT title, kind, frontmatter FROM pages WHERE id = ?";
constexpr char kSelectProperties[] =
    "SELECT p.block_id, p.key, p.value FROM properties p JOIN blocks b ON b.id = p.block_id\n"
    "WHERE b.page_id = ? ORDER BY p.rowid";
constexpr char kSelectRefs[] =
    "SELECT r.* FROM refs r JOIN blocks b ON b.id = r.src_block WHERE b.page_id = ? "
    "ORDER BY r.id";
constexpr char kDeleteRef[] = "DELETE FROM refs WHERE id = ?";
constexpr char kDeleteProperties[] = "DELETE FROM properties WHERE block_id = ?";
constexpr char kUpdateProperty[] = "UPDATE properties SET value = ? WHERE block_id = ? AND key = ?";
// Setting a pragma flag expires every prepared statement of the
// connection, so the checks are put off at most once per transaction and
// never switched back: the commit resets them.
constexpr char kPutChecksOffToTheCommit[] = "PRAGMA defer_foreign_keys = 1";

// Only labels that differ are written: an UPDATE writes its rows even when
// their values stay.
constexpr char kRefreshTitles[] =
    "UPDATE fts_labels SET page_title = ?2 "
    "WHERE block_rowid IN (SELECT rowid FROM blocks WHERE page_id = ?1) "
    "AND page_title IS NOT ?2";

struct OldPage {
  std::string title;
  std::optional<std::string> kind;
  std::optional<std::string> frontmatter;
};

struct StoredRef {
  int64_t id = 0;
  Ref ref;
  // The row still names the gone block whose heir `ref.src_block` is: the
  // write that takes the row moves it.
  bool moves_to_heir = false;
};

// The page's rows as the index holds them: blocks and properties by block
// id, references in id order.
struct OldRows {
  std::unordered_map<std::string, Block> blocks;
  std::unordered_map<std::string, PropertyRows> properties;
  std::vector<StoredRef> refs;
};

WikiResult<std::optional<OldPage>> read_old_page(StatementCache& tx, const std::string& page_id) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(kSelectPage));
  WIKI_TRY(stmt->bind(1, page_id));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt->step());
  if (!has_row) return std::optional<OldPage>();
  OldPage page;
  WIKI_ASSIGN_OR_RETURN(page.title, stmt->row().text(0));
  WIKI_ASSIGN_OR_RETURN(page.kind, stmt->row().optional_text(1));
  WIKI_ASSIGN_OR_RETURN(page.frontmatter, stmt->row().optional_text(2));
  stmt->reset();
  return std::optional<OldPage>(std::move(page));
}

WikiResult<OldRows> read_old_rows(StatementCache& tx, const std::string& page_id) {
  OldRows old;
  {
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(blocks_table::kSelectByPage));
    WIKI_TRY(stmt->bind(1, page_id));
    WIKI_ASSIGN_OR_RETURN(std::vector<Block> blocks, collect_rows(*stmt, block_from_row));
    for (Block& block : blocks) old.blocks.emplace(block.id, std::move(block));
  }
  {
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(kSelectProperties));
    WIKI_TRY(stmt->bind(1, page_id));
    struct Property {
      std::string block_id, key, value;
    };
    WIKI_ASSIGN_OR_RETURN(std::vector<Property> properties,
                          collect_rows(*stmt, [](const Row& row) -> WikiResult<Property> {
                            Property p;
                            WIKI_ASSIGN_OR_RETURN(p.block_id, row.text(0));
                            WIKI_ASSIGN_OR_RETURN(p.key, row.text(1));
                            WIKI_ASSIGN_OR_RETURN(p.value, row.text(2));
                            return p;
                          }));
    for (Property& p : properties) {
      old.properties[p.block_id].emplace_back(std::move(p.key), std::move(p.value));
    }
  }
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(kSelectRefs));
  WIKI_TRY(stmt->bind(1, page_id));
  // `id` is the table's first column.
  WIKI_ASSIGN_OR_RETURN(old.refs, collect_rows(*stmt, [](const Row& row) -> WikiResult<StoredRef> {
                          StoredRef stored;
                          WIKI_ASSIGN_OR_RETURN(stored.id, row.int64(0));
                          WIKI_ASSIGN_OR_RETURN(stored.ref, ref_from_row(row));
                          return stored;
                        }));
  return old;
}

// The pages row in place: its rowid, and with it the page's trigram row,
// stays; the indexed and trigger-watched columns are named only when they
// change.
WikiResult<void> update_page_row(StatementCache& tx, const PageRows& rows, const OldPage& old) {
  std::string sql =
      "UPDATE pages SET mtime_ns = ?, size_bytes = ?, content_hash = ?, "
      "has_unanchored_blocks = ?, parse_error = NULL, indexed_at = ?, stat_size = ?, "
      "stat_mtime_ns = ?, stat_ctime_ns = ?, stat_inode = ?, stat_checked_ns = ?";
  const bool title = old.title != rows.title;
  const bool kind = old.kind != rows.kind;
  const bool frontmatter = old.frontmatter != rows.frontmatter;
  if (title) sql += ", title = ?";
  if (kind) sql += ", kind = ?";
  if (frontmatter) sql += ", frontmatter = ?";
  sql += " WHERE id = ?";
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(sql));
  WIKI_TRY(stmt->bind_all(rows.mtime_ns, static_cast<int64_t>(rows.size_bytes), rows.content_hash,
                          rows.has_unanchored_blocks ? 1 : 0, rows.indexed_at, rows.stamp.size,
                          rows.stamp.mtime_ns, rows.stamp.ctime_ns, rows.stamp.inode,
                          rows.stamp.checked_ns));
  int index = 10;
  if (title) WIKI_TRY(stmt->bind(++index, rows.title));
  if (kind) WIKI_TRY(stmt->bind(++index, rows.kind));
  if (frontmatter) WIKI_TRY(stmt->bind(++index, rows.frontmatter));
  WIKI_TRY(stmt->bind(++index, rows.id));
  return stmt->run();
}

// A block row whose other columns stay and whose times differ: the usual
// case of a block that stays, as both times are those of this indexing.
bool only_times_differ(const Block& now, const Block& old) {
  return now.parent_id == old.parent_id && now.position == old.position && now.depth == old.depth &&
         now.kind == old.kind && now.heading_level == old.heading_level &&
         now.code_lang == old.code_lang && now.media_path == old.media_path &&
         now.src_line == old.src_line && now.content == old.content &&
         now.anchored == old.anchored &&
         (now.created_at != old.created_at || now.updated_at != old.updated_at);
}

// The columns of a block row that differ, set in place; nothing when none
// does. Both times are those of this indexing for every block of the page.
// The text is named only when it changed, as its update trigger rewrites
// the block's fts row; the id, the times and the tree columns are in no
// full-text row, and an index that holds neither keeps its pages. `old` is
// the row as stored: a block that takes over the row of a gone one takes
// its id from `now`.
WikiResult<void> update_block_row(StatementCache& tx, const Block& now, const Block& old) {
  const bool differs[] = {now.id != old.id,
                          now.parent_id != old.parent_id,
                          now.position != old.position,
                          now.depth != old.depth,
                          now.kind != old.kind,
                          now.heading_level != old.heading_level,
                          now.code_lang != old.code_lang,
                          now.media_path != old.media_path,
                          now.src_line != old.src_line,
                          now.content != old.content,
                          now.created_at != old.created_at,
                          now.updated_at != old.updated_at,
                          now.anchored != old.anchored};
  constexpr const char* kColumns[] = {"id",       "parent_id",     "position",   "depth",
                                      "kind",     "heading_level", "code_lang",  "media_path",
                                      "src_line", "content",       "created_at", "updated_at",
                                      "anchored"};
  static_assert(std::size(kColumns) == std::size(differs));
  std::string set;
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    if (!differs[i]) continue;
    set += std::string(set.empty() ? "" : ", ") + kColumns[i] + " = ?" + std::to_string(i + 1);
  }
  if (set.empty()) return {};
  std::optional<int64_t> heading_level;
  if (now.heading_level) heading_level = *now.heading_level;
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get("UPDATE blocks SET " + set + " WHERE id = ?14"));
  WIKI_TRY(stmt->bind_all(now.id, now.parent_id, static_cast<int64_t>(now.position),
                          static_cast<int64_t>(now.depth), to_text(now.kind), heading_level,
                          now.code_lang, now.media_path, static_cast<int64_t>(now.src_line),
                          now.content, now.created_at, now.updated_at, now.anchored ? 1 : 0,
                          old.id));
  return stmt->run();
}

// A reference in the place of a stored one: the same block and kind;
// `resolved` is the resolution's.
bool same_place(const Ref& a, const Ref& b) {
  return a.src_block == b.src_block && a.kind == b.kind;
}

// The stored reference takes the columns of the one now in its place that
// differ, and the block of an heir; nothing when none does. A new target
// starts unresolved, as a new row does. A text that grew or shrank moves
// the offsets of the references after it, which are in no index: naming
// only the columns that changed leaves the indexes on the target alone.
WikiResult<void> update_ref_row(StatementCache& tx, const Ref& now, const StoredRef& old) {
  std::string set;
  const auto name = [&](const char* column) {
    set += (set.empty() ? "" : ", ") + std::string(column);
  };
  if (now.target != old.ref.target) name("target = ?1, resolved = 0");
  if (now.raw_text != old.ref.raw_text) name("raw_text = ?2");
  if (now.src_offset != old.ref.src_offset) name("src_offset = ?3");
  if (old.moves_to_heir) name("src_block = ?5");
  if (set.empty()) return {};
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get("UPDATE refs SET " + set + " WHERE id = ?4"));
  WIKI_TRY(stmt->bind_all(now.target, now.raw_text, static_cast<int64_t>(now.src_offset), old.id));
  if (old.moves_to_heir) WIKI_TRY(stmt->bind(5, now.src_block));
  return stmt->run();
}

// The page's references are matched with the stored list in order: each
// in the place of a stored one takes its row, and from the first that is
// in no stored one's place to the end they are written anew. The stored
// list is in id order and new rows take ids above every existing one, so
// within a page the ids of references ascend in page order, as a delete
// and insert of the page would leave them. A link rewritten inside a page
// keeps its id, and so do the references after it.
WikiResult<void> update_refs(StatementCache& tx, const std::vector<const Ref*>& now,
                             const std::vector<StoredRef>& old) {
  size_t kept = 0;
  for (; kept < now.size() && kept < old.size() && same_place(*now[kept], old[kept].ref); ++kept) {
    WIKI_TRY(update_ref_row(tx, *now[kept], old[kept]));
  }
  for (size_t i = kept; i < old.size(); ++i) WIKI_TRY(tx.run(kDeleteRef, old[i].id));
  return insert_ref_rows(tx, std::span<const Ref* const>(now).subspan(kept));
}

void set_property(PropertyRows& list, const std::string& key, const std::string& value) {
  for (auto& [k, v] : list) {
    if (k == key) {
      v = value;
      return;
    }
  }
  list.emplace_back(key, value);
}

// The block's properties as inserting its row and writing the kept state
// back leaves them, in row order: a key given twice holds its last value
// in the place of its first, and a kept review note replaces the text's or
// comes last.
PropertyRows wanted_properties(const Block& block, const std::string* kept_note) {
  PropertyRows list;
  for (const auto& [key, value] : block.properties) set_property(list, key, value);
  if (kept_note) set_property(list, "review_note", *kept_note);
  return list;
}

bool same_keys(const PropertyRows& a, const PropertyRows& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.first == y.first; });
}

// The properties of a block that stays. Values changed in place keep the
// rows' order; any other change writes the block's list again, as the row
// order is the order they are read in.
WikiResult<void> update_properties(StatementCache& tx, const std::string& block_id,
                                   const PropertyRows& wanted, const PropertyRows& old) {
  if (wanted == old) return {};
  if (same_keys(wanted, old)) {
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (wanted[i].second == old[i].second) continue;
      WIKI_TRY(tx.run(kUpdateProperty, wanted[i].second, block_id, wanted[i].first));
    }
    return {};
  }
  if (!old.empty()) WIKI_TRY(tx.run(kDeleteProperties, block_id));
  for (const auto& [key, value] : wanted) {
    WIKI_TRY(upsert_property_row(tx, block_id, key, value));
  }
  return {};
}

// The foreign keys, where checked, checked at the commit of the caller's
// transaction instead of at the end of each statement.
WikiResult<void> check_foreign_keys_at_commit(StatementCache& tx) {
  const std::optional<int64_t> checked = read_pragma(tx.connection(), "foreign_keys");
  const std::optional<int64_t> put_off = read_pragma(tx.connection(), "defer_foreign_keys");
  if (!checked || !put_off)
    return failure(WikiError::sql("the foreign key settings cannot be read"));
  if (!*checked || *put_off) return {};
  return tx.run(kPutChecksOffToTheCommit);
}

std::string ids_of(const std::vector<const Block*>& blocks) {
  std::vector<std::string> ids;
  ids.reserve(blocks.size());
  for (const Block* block : blocks) ids.push_back(block->id);
  return json_text_array(ids);
}

// The properties each heir took, by its id, in row order.
using InheritedProperties = std::unordered_map<std::string, PropertyRows>;

// Moves the references and text properties of each gone block to its heir,
// and `old` with them: the moved references are the heir's there. Every
// heir is listed, with or without properties. A move that `old` shows has
// nothing to move is not run: most heirs hold references and no property.
WikiResult<InheritedProperties> hand_rows_to_heirs(
    StatementCache& tx, const std::unordered_map<std::string, std::string>& heirs, OldRows& old) {
  InheritedProperties inherited;
  if (heirs.empty()) return inherited;
  bool moves_properties = false;
  for (const auto& [gone_id, heir] : heirs) {
    PropertyRows& moved = inherited[heir];
    for (auto& property : old.properties[gone_id]) {
      if (property.first != "review_note") moved.push_back(std::move(property));
    }
    moves_properties = moves_properties || !moved.empty();
  }
  // A reference row moves with the write that takes it for the page's
  // reference in its place, or goes; one write per row either way.
  for (StoredRef& stored : old.refs) {
    auto heir = heirs.find(stored.ref.src_block);
    if (heir == heirs.end()) continue;
    stored.ref.src_block = heir->second;
    stored.moves_to_heir = true;
  }
  if (moves_properties) {
    const std::string moves = json_text_object(
        std::vector<std::pair<std::string, std::string>>(heirs.begin(), heirs.end()));
    WIKI_TRY(tx.run(properties_table::kMoveTextPropertiesToBlocks, moves));
  }
  return inherited;
}

// What of the rows hanging off the blocks that go is still there once
// their heirs took theirs: `old` and `kept` hold every such row of the
// page. The blocks that stay take their parent from the new rows below, so
// none keeps pointing at a block that went.
BlockDependents dependents_left(const std::vector<const Block*>& gone,
                                const std::unordered_map<std::string, std::string>& heirs,
                                const OldRows& old, const KeptBlockState& kept) {
  std::unordered_set<std::string_view> gone_ids;
  for (const Block* block : gone) gone_ids.insert(block->id);
  const auto goes = [&](const std::string& id) { return gone_ids.count(id) > 0; };
  BlockDependents left{false, false, false, false};
  for (const StoredRef& stored : old.refs) {
    left.refs = left.refs || (goes(stored.ref.src_block) && !heirs.count(stored.ref.src_block));
  }
  for (const auto& [id, properties] : old.properties) {
    if (!goes(id) || properties.empty()) continue;
    const bool note = std::any_of(properties.begin(), properties.end(),
                                  [](const auto& p) { return p.first == "review_note"; });
    left.properties = left.properties || note || !heirs.count(id);
  }
  for (const KeptBlockMeta& m : kept.meta) left.meta = left.meta || goes(m.block_id);
  for (const ReviewHistoryEntry& h : kept.history) left.meta = left.meta || goes(h.block_id);
  return left;
}

}  // namespace

// A block without an anchor takes a new id at every parse, and in most
// saves its text stays; moved over, its references keep their ids, so
// neither they nor the references after them in the page are written anew.
std::unordered_map<std::string, std::string> heirs_of_gone_blocks(
    const std::vector<const Block*>& gone, const std::vector<const Block*>& fresh) {
  std::unordered_map<std::string_view, std::vector<const Block*>> by_text;
  for (const Block* block : gone) by_text[block->content].push_back(block);
  std::unordered_map<std::string, std::string> heirs;  // gone id -> new id
  std::unordered_set<const Block*> taken;
  for (const Block* block : fresh) {
    auto same_text = by_text.find(block->content);
    if (same_text == by_text.end()) continue;
    std::vector<const Block*>& candidates = same_text->second;
    auto same_kind = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const Block* old) { return old->kind == block->kind; });
    if (same_kind == candidates.end()) continue;
    heirs.emplace((*same_kind)->id, block->id);
    taken.insert(block);
    candidates.erase(same_kind);
  }
  // Then a block whose text changed, as a rename's rewritten link changes
  // it: the one of the same kind in the same place.
  std::map<std::pair<uint32_t, BlockKind>, const Block*> by_place;
  for (const Block* block : gone) {
    if (!heirs.count(block->id)) by_place.emplace(std::pair(block->position, block->kind), block);
  }
  for (const Block* block : fresh) {
    if (taken.count(block)) continue;
    auto same_place = by_place.find(std::pair(block->position, block->kind));
    if (same_place == by_place.end()) continue;
    heirs.emplace(same_place->second->id, block->id);
    by_place.erase(same_place);
  }
  return heirs;
}

WikiResult<WrittenCounts> update_page_rows(StatementCache& tx, const PageRows& rows,
                                           const KeptBlockState& kept, PageRefTargets* before) {
  WIKI_ASSIGN_OR_RETURN(std::optional<OldPage> page, read_old_page(tx, rows.id));
  // Blocks go with their page, so a page without a row has none.
  if (before) *before = PageRefTargets{};
  if (!page) {
    WIKI_ASSIGN_OR_RETURN(WrittenCounts counts, insert_page_rows(tx, rows));
    if (!kept.empty()) WIKI_TRY(restore_block_meta(tx, kept));
    return counts;
  }
  WIKI_TRY(update_page_row(tx, rows, *page));
  WIKI_ASSIGN_OR_RETURN(OldRows old, read_old_rows(tx, rows.id));
  if (before) {
    before->title = page->title;
    for (const auto& [id, block] : old.blocks) before->block_ids.push_back(id);
  }

  std::unordered_set<std::string> staying;
  for (const Block& block : rows.blocks) {
    if (old.blocks.count(block.id)) staying.insert(block.id);
  }
  std::vector<const Block*> gone;
  for (const auto& [id, block] : old.blocks) {
    if (!staying.count(id)) gone.push_back(&block);
  }
  std::sort(gone.begin(), gone.end(),
            [](const Block* a, const Block* b) { return a->position < b->position; });
  std::vector<const Block*> fresh;  // in page order
  std::unordered_set<std::string> new_ids;
  for (const Block& block : rows.blocks) {
    if (staying.count(block.id)) continue;
    fresh.push_back(&block);
    new_ids.insert(block.id);
  }
  const std::unordered_map<std::string, std::string> heirs = heirs_of_gone_blocks(gone, fresh);
  // An heir takes over the row of the block it inherits from, under its own
  // id: it keeps the row's place in every b-tree, and its full-text row
  // where the text stays, instead of a delete and an insert in each.
  std::unordered_map<std::string_view, const Block*> taken_over;  // heir id -> stored row
  for (const auto& [gone_id, heir] : heirs) taken_over.emplace(heir, &old.blocks.at(gone_id));
  std::vector<const Block*> renamed_away, deleted;
  for (const Block* block : gone)
    (heirs.count(block->id) ? renamed_away : deleted).push_back(block);
  std::vector<Block> inserted;
  for (const Block* block : fresh) {
    if (!taken_over.count(block->id)) inserted.push_back(*block);
  }

  // Until the heirs have their ids, their references, properties and
  // children name ids no row holds.
  if (!heirs.empty()) WIKI_TRY(check_foreign_keys_at_commit(tx));
  // A parent precedes its children here too.
  WIKI_TRY(insert_block_rows(tx, inserted));
  const BlockDependents left = dependents_left(deleted, heirs, old, kept);
  const BlockDependents left_by_heirs = dependents_left(renamed_away, heirs, old, kept);
  WIKI_ASSIGN_OR_RETURN(InheritedProperties inherited, hand_rows_to_heirs(tx, heirs, old));
  // A block that goes takes its kept state with it, and the references and
  // properties no heir took; so does an id whose row an heir takes.
  if (!deleted.empty()) WIKI_TRY(delete_blocks(tx, ids_of(deleted), left));
  if (!renamed_away.empty()) {
    WIKI_TRY(delete_block_dependents(tx, ids_of(renamed_away), left_by_heirs));
  }
  std::erase_if(old.refs, [&](const StoredRef& r) {
    return !staying.count(r.ref.src_block) && !inherited.count(r.ref.src_block);
  });
  WIKI_TRY(update_refs(tx, page_refs(rows), old.refs));

  std::unordered_map<std::string, std::string> notes;
  for (const KeptReviewNote& note : kept.notes) notes.emplace(note.block_id, note.value);
  WrittenCounts counts;
  counts.blocks = rows.blocks.size();
  for (const Block& block : rows.blocks) {
    counts.refs += block.refs.size();
    if (!staying.count(block.id)) {
      // The kept state of a new id, if any, is written back below.
      WIKI_TRY(
          update_properties(tx, block.id, wanted_properties(block, nullptr), inherited[block.id]));
      continue;
    }
    const auto note = notes.find(block.id);
    WIKI_TRY(update_properties(
        tx, block.id, wanted_properties(block, note != notes.end() ? &note->second : nullptr),
        old.properties[block.id]));
  }
  // After the references, so that a changed text's new fts row takes the
  // block's tags as they are now.
  // The blocks whose times alone change take them in one statement: the
  // times fire no trigger, so the order of the writes does not show.
  std::vector<std::string> retimed;
  const Block* first_retimed = nullptr;
  for (const Block& block : rows.blocks) {
    if (auto row = taken_over.find(block.id); row != taken_over.end()) {
      WIKI_TRY(update_block_row(tx, block, *row->second));
      continue;
    }
    if (!staying.count(block.id)) continue;
    const Block& stored = old.blocks.at(block.id);
    if (only_times_differ(block, stored) &&
        (!first_retimed || (block.created_at == first_retimed->created_at &&
                            block.updated_at == first_retimed->updated_at))) {
      if (!first_retimed) first_retimed = &block;
      retimed.push_back(block.id);
      continue;
    }
    WIKI_TRY(update_block_row(tx, block, stored));
  }
  if (first_retimed) {
    WIKI_TRY(tx.run(blocks_table::kSetTimesOfIds, first_retimed->created_at,
                    first_retimed->updated_at, json_text_array(retimed)));
  }
  // Every label of the page holds its title; a new block's took it from the
  // page's row, written first.
  if (page->title != rows.title) WIKI_TRY(tx.run(kRefreshTitles, rows.id, rows.title));
  // The kept rows of the blocks the page did not have: an id's state that
  // the caller carried to it. The blocks that stay have theirs in place.
  const KeptBlockState given = state_of_blocks(kept, new_ids);
  if (!given.empty()) WIKI_TRY(restore_block_meta(tx, given));
  // Checked at the commit or not, the page's rows hold together.
  if (tx.connection().foreign_keys_pending()) {
    return failure(WikiError::sql("a row of page " + rows.id + " names a block that is gone"));
  }
  return counts;
}

}  // namespace wiki
