// The rows page indexing writes for one page, computed from the file and
// the parser's result before any database work, so that parsing can run
// away from the thread that writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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
  // reference in any file can name, as the other blocks get fresh ids at
  // every parse.
  std::vector<std::string> anchored_ids;
  // Each block's tag_targets(), in block order: the tags of its fts row.
  std::vector<std::string> block_tags;
};

// Parses the file's text and computes every row of the page. An anchor the
// page gives twice names its first block; each later one is indexed as an
// unanchored block with a fresh id.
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
// state, settles the ids other pages hold (settle_held_block_ids, which
// may change `rows`), and brings the old rows into line with the new ones
// (update_page_rows), the kept state written back. Tags of the new fts rows
// and reference flags are left to the caller. `before`, when given, takes
// what read_page_ref_targets gives before the write, from the rows the
// write reads anyway.
WikiResult<WrittenCounts> replace_page_rows(StatementCache& tx, PageRows& rows,
                                            PageRefTargets* before = nullptr);

}  // namespace wiki
