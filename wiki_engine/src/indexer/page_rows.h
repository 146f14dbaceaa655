// The rows page indexing writes for one page, computed from the file and
// the parser's result before any database work, so that parsing can run
// away from the thread that writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "indexer/page_file.h"
#include "wiki_engine/indexer/resolve.h"
#include "wiki_engine/parser/parsed_page.h"
#include "wiki_engine/records/block.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

struct PageRows {
  std::string id;
  std::string title;
  std::optional<std::string> kind;
  std::string frontmatter;
  int64_t mtime_ns = 0;
  uint64_t size_bytes = 0;
  std::string content_hash;
  FileStamp stamp;
  bool has_unanchored_blocks = false;
  int64_t indexed_at = 0;
  // In the parser's order, each with its properties and its references
  // (targets normalised).
  std::vector<Block> blocks;
  // The ids the file's anchors give, in block order: the only ones a
  // reference in any file can name, as the other blocks' ids are drawn at
  // every parse or taken over from the blocks they replace in the index
  // (inherit_block_ids).
  std::vector<std::string> anchored_ids;
  // The anchors the file gives more than once, each with its blocks in
  // page order; the first holds the id until the indexing settles it.
  struct RepeatedAnchor {
    std::string id;
    std::vector<size_t> blocks;
  };
  std::vector<RepeatedAnchor> repeated_anchors;
  // The blocks whose ids were drawn at this parse, in page order: those
  // without an anchor.
  std::vector<size_t> unanchored;
  // Each block's tag_targets(), in block order: the tags of its fts row.
  std::vector<std::string> block_tags;
};

// Parses the file's text and computes every row of the page. An anchor the
// page gives twice names its first block for now; each later one takes its
// yielded id (anchor_claims.h).
PageRows build_page_rows(const std::filesystem::path& path, std::string page_id,
                         const PageFile& file, int64_t now);

struct WrittenCounts {
  uint64_t blocks = 0;
  uint64_t refs = 0;
};

// Writes the page's rows on the caller's transaction, for a page that has
// none. Tags of the new fts rows and reference flags are left to the caller.
WikiResult<WrittenCounts> insert_page_rows(StatementCache& tx, const PageRows& rows);

// insert_page_rows less the references: the page's row, its blocks and
// their properties. The counts are those of insert_page_rows.
WikiResult<WrittenCounts> insert_page_rows_but_refs(StatementCache& tx, const PageRows& rows);

// The page's references in the order insert_page_rows writes them.
std::vector<const Ref*> page_refs(const PageRows& rows);

// Replaces the page's rows on the caller's transaction: keeps the block
// state, gives each block without an anchor the id of the block it
// replaces (inherit_block_ids), settles the ids the index holds
// (settle_held_block_ids; both may change `rows`), and brings the old rows
// into line with the new ones (update_page_rows), the kept state written
// back. Tags of the new fts rows and reference flags are left to the
// caller. `before`, when given, takes what read_page_ref_targets gives
// before the write, from the rows the write reads anyway. The ids the
// page's blocks held and no longer hold are added to `lost_ids` when it is
// given, for the caller to adopt (adopt_lost_ids) with the state it keeps
// of them once every page of its write is in; otherwise they are adopted
// here, with the state kept above.
WikiResult<WrittenCounts> replace_page_rows(StatementCache& tx, PageRows& rows,
                                            PageRefTargets* before = nullptr,
                                            std::vector<std::string>* lost_ids = nullptr);

// Gives the blocks of `rows` named by the map's keys the mapped ids, with
// their children and references; the map may swap ids among blocks.
void rename_row_blocks(PageRows& rows, const std::unordered_map<std::string, std::string>& ids);

// The ids of the blocks `rows` gives: each block without an anchor that
// replaces a block of `old` that had none either (the page's blocks as
// indexed: the same kind and text, else the same kind and place) takes that
// block's id, so that what the index says of it (its review, a decision
// made before the page was anchored) stays with it. The id of an anchor
// the file no longer gives goes with the anchor, a drawn one included.
void inherit_block_ids(PageRows& rows, const std::vector<Block>& old);

}  // namespace wiki
