/*
 * Turns a page file into rows held in memory, then writes those rows to the index. build_page_rows
 * takes no database connection; the writing functions take its result on the caller's transaction,
 * insert_page_rows for a new page and replace_page_rows for one that may be indexed already. The
 * ids drawn at parsing are provisional: on a replace, inherit_block_ids and then
 * settle_held_block_ids may change them, and the write has to come after both, since parents and
 * references carry the same ids. Lists such as unanchored hold indexes into the blocks, so the
 * order of the blocks must not change in between.
 */
#include "indexer/page_rows.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "indexer/anchor_claims.h"
#include "indexer/ingest.h"
#include "indexer/page_update.h"
#include "sqlite/collect_rows.h"
#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "wiki_engine/json/writer.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/store/block_state.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

std::string page_title(const ParsedPage& parsed, const std::filesystem::path& path,
                       const std::string& page_id) {
  if (!parsed.title.empty()) return parsed.title;
  std::string stem = utf8_lossy(path.stem().native());
  return stem.empty() ? page_id : stem;
}

}  // namespace

PageRows build_page_rows(const std::filesystem::path& path, std::string page_id,
                         const PageFile& file, int64_t now) {
  // Only the parser gets the converted text; the size stored below counts the file's bytes as
  // read, so the two lengths can differ.
  ParsedPage parsed = parse_page(utf8_lossy(file.bytes));
  PageRows rows;
  rows.title = page_title(parsed, path, page_id);
  if (auto kind = page_kind_from_path(page_id)) rows.kind = std::string(to_text(*kind));
  rows.frontmatter = to_json_text(parsed.frontmatter);
  rows.mtime_ns = file.mtime_ns;
  rows.size_bytes = file.bytes.size();
  rows.content_hash = file.content_hash;
  rows.stamp = file.stamp;
  rows.has_unanchored_blocks = parsed.has_unanchored_blocks;
  rows.indexed_at = now;

  rows.blocks.reserve(parsed.blocks.size());
  rows.block_tags.reserve(parsed.blocks.size());
  // id -> its first block, and its entry in repeated_anchors once seen twice
  struct Seen {
    size_t first;
    // Stays -1 until the anchor turns up again; an index and not a pointer, as repeated_anchors
    // may reallocate while it grows.
    int repeated = -1;
  };
  std::unordered_map<std::string, Seen> anchors;
  for (size_t i = 0; i < parsed.blocks.size(); ++i) {
    ParsedBlock& pb = parsed.blocks[i];
    const bool anchored = pb.anchored;
    if (!anchored) {
      pb.id = drawn_block_id();
      rows.unanchored.push_back(i);
    } else if (auto [seen, first] = anchors.emplace(pb.id, Seen{i}); first) {
      rows.anchored_ids.push_back(pb.id);
    } else {
      // The second sighting opens the entry with the first block already in it. If blocks 0, 3 and
      // 5 share an anchor, the entry ends as {0, 3, 5}: block 0 keeps the id, block 3 gets the
      // yielded id for 2 and block 5 the one for 3, as the size is read after the push.
      if (seen->second.repeated < 0) {
        seen->second.repeated = static_cast<int>(rows.repeated_anchors.size());
        rows.repeated_anchors.push_back({pb.id, {seen->second.first}});
      }
      std::vector<size_t>& blocks = rows.repeated_anchors[seen->second.repeated].blocks;
      blocks.push_back(i);
      pb.id = yielded_block_id(page_id, pb.id, static_cast<int>(blocks.size()));
      pb.anchored = false;
    }
    Block b;
    b.id = std::move(pb.id);
    b.page_id = page_id;
    // A parent precedes its children, so its id is already in place.
    if (pb.parent) b.parent_id = rows.blocks[*pb.parent].id;
    b.position = pb.position;
    b.depth = pb.depth;
    b.kind = pb.kind;
    b.heading_level = pb.heading_level;
    b.code_lang = std::move(pb.code_lang);
    b.media_path = std::move(pb.media_path);
    b.content = std::move(pb.content);
    b.src_line = pb.src_line;
    b.created_at = now;
    b.updated_at = now;
    b.anchored = anchored;
    b.properties = std::move(pb.properties);
    b.refs = std::move(pb.refs);
    for (Ref& ref : b.refs) {
      ref.src_block = b.id;
      ref.target = normalize_ref_target(ref, page_id);
      ref.resolved = false;
    }
    // Computed before the block is moved away, and pushed for every block so that both lists share
    // their indexes.
    rows.block_tags.push_back(tag_targets(b));
    rows.blocks.push_back(std::move(b));
  }
  rows.id = std::move(page_id);
  return rows;
}

// The page's row goes in first, because the labels of new blocks take their title from it.
// References are counted here though not written, so the caller must still write them for the
// counts to hold.
WikiResult<WrittenCounts> insert_page_rows_but_refs(StatementCache& tx, const PageRows& rows) {
  {
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(pages_table::kInsert));
    WIKI_TRY(stmt->bind_all(rows.id, rows.title, rows.kind, rows.frontmatter, rows.mtime_ns,
                            static_cast<int64_t>(rows.size_bytes), rows.content_hash,
                            rows.has_unanchored_blocks ? 1 : 0, std::nullopt, rows.indexed_at,
                            rows.stamp.size, rows.stamp.mtime_ns, rows.stamp.ctime_ns,
                            rows.stamp.inode, rows.stamp.checked_ns));
    WIKI_TRY(stmt->run());
  }
  // All blocks first, then their properties block by block: the rows and
  // their ids come out as if written block by block.
  WIKI_TRY(insert_block_rows(tx, rows.blocks));
  WrittenCounts counts;
  counts.blocks = rows.blocks.size();
  for (const Block& block : rows.blocks) {
    for (const auto& [key, value] : block.properties) {
      WIKI_TRY(upsert_property_row(tx, block.id, key, value));
    }
    counts.refs += block.refs.size();
  }
  return counts;
}

// The pointers lead into `rows` and hold only while its blocks and their reference lists are
// neither changed nor moved.
std::vector<const Ref*> page_refs(const PageRows& rows) {
  std::vector<const Ref*> refs;
  for (const Block& block : rows.blocks) {
    for (const Ref& ref : block.refs) refs.push_back(&ref);
  }
  return refs;
}

WikiResult<WrittenCounts> insert_page_rows(StatementCache& tx, const PageRows& rows) {
  WIKI_ASSIGN_OR_RETURN(WrittenCounts counts, insert_page_rows_but_refs(tx, rows));
  WIKI_TRY(insert_ref_rows(tx, page_refs(rows)));
  return counts;
}

void rename_row_blocks(PageRows& rows, const std::unordered_map<std::string, std::string>& ids) {
  if (ids.empty()) return;
  // Each id is looked up once and the result is not looked up again, which is what makes swaps
  // work: with a -> b and b -> a, a block named a becomes b and stays b.
  const auto renamed = [&](std::string& id) {
    if (auto to = ids.find(id); to != ids.end()) id = to->second;
  };
  for (Block& block : rows.blocks) {
    renamed(block.id);
    if (block.parent_id) renamed(*block.parent_id);
    for (Ref& ref : block.refs) renamed(ref.src_block);
  }
}

void inherit_block_ids(PageRows& rows, const std::vector<Block>& old) {
  if (rows.unanchored.empty() || old.empty()) return;
  std::unordered_set<std::string_view> given;
  for (const Block& block : rows.blocks) given.insert(block.id);
  std::vector<const Block*> gone;
  for (const Block& block : old) {
    // An old block can pass on its id only if the new rows do not use that id already, it had no
    // anchor, and the id has the drawn form; this leaves out yielded ids, which follow their
    // anchor.
    if (!given.count(block.id) && !block.anchored && is_drawn_block_id(block.id)) {
      gone.push_back(&block);
    }
  }
  // Candidates with equal text and kind are handed out in list order, so sorting pairs repeats
  // from the top: of two equal old blocks at positions 2 and 7, the first new one inherits from 2.
  std::sort(gone.begin(), gone.end(),
            [](const Block* a, const Block* b) { return a->position < b->position; });
  std::vector<const Block*> fresh;
  for (size_t i : rows.unanchored) fresh.push_back(&rows.blocks[i]);
  std::unordered_map<std::string, std::string> renamed;  // drawn id -> inherited id
  for (auto& [old_id, heir] : heirs_of_gone_blocks(gone, fresh)) renamed.emplace(heir, old_id);
  rename_row_blocks(rows, renamed);
}

WikiResult<WrittenCounts> replace_page_rows(StatementCache& tx, PageRows& rows,
                                            PageRefTargets* before,
                                            std::vector<std::string>* lost_ids) {
  // Has to be read before the write, which deletes the state of blocks that go.
  WIKI_ASSIGN_OR_RETURN(KeptBlockState kept, load_page_block_meta(tx, rows.id));
  if (!rows.unanchored.empty()) {
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(blocks_table::kSelectByPage));
    WIKI_TRY(stmt->bind(1, rows.id));
    WIKI_ASSIGN_OR_RETURN(std::vector<Block> old, collect_rows(*stmt, block_from_row));
    inherit_block_ids(rows, old);
  }
  // Settling the ids changes only this page's rows.
  WIKI_TRY(settle_held_block_ids(tx, rows));
  PageRefTargets held;
  WIKI_ASSIGN_OR_RETURN(WrittenCounts counts, update_page_rows(tx, rows, kept, &held));
  // Copied before the loop below moves the ids out of `held`.
  if (before) *before = held;
  std::unordered_set<std::string_view> now;
  for (const Block& block : rows.blocks) now.insert(block.id);
  std::vector<std::string> gone;
  for (std::string& id : held.block_ids) {
    if (!now.count(id)) gone.push_back(std::move(id));
  }
  if (gone.empty()) return counts;
  if (lost_ids) {
    for (std::string& id : gone) lost_ids->push_back(std::move(id));
    return counts;
  }
  WIKI_TRY(adopt_lost_ids(tx, gone, kept));
  return counts;
}

}  // namespace wiki
