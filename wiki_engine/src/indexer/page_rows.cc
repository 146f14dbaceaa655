#include "indexer/page_rows.h"

#include <string_view>
#include <unordered_map>

#include "indexer/anchor_claims.h"
#include "indexer/ingest.h"
#include "indexer/page_update.h"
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
  std::unordered_map<std::string, int> anchors;  // id -> occurrences so far
  for (ParsedBlock& pb : parsed.blocks) {
    if (pb.anchored) {
      if (const int seen = ++anchors[pb.id]; seen > 1) {
        pb.id = yielded_block_id(page_id, pb.id, seen);
        pb.anchored = false;
      }
    }
    if (pb.anchored) rows.anchored_ids.push_back(pb.id);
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
    b.properties = std::move(pb.properties);
    b.refs = std::move(pb.refs);
    for (Ref& ref : b.refs) {
      ref.src_block = b.id;
      ref.target = normalize_ref_target(ref, page_id);
      ref.resolved = false;
    }
    rows.block_tags.push_back(tag_targets(b));
    rows.blocks.push_back(std::move(b));
  }
  rows.id = std::move(page_id);
  return rows;
}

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

WikiResult<WrittenCounts> replace_page_rows(StatementCache& tx, PageRows& rows,
                                            PageRefTargets* before) {
  WIKI_ASSIGN_OR_RETURN(KeptBlockState kept, load_page_block_meta(tx, rows.id));
  // Settling the ids changes only the rows of the pages holding them, not
  // this page's: what update_page_rows reads is still what it was.
  WIKI_TRY(settle_held_block_ids(tx, rows, kept));
  return update_page_rows(tx, rows, kept, before);
}

}  // namespace wiki
