/*
 * Brackets an edit of one block: opening locates, locks, reads and parses its page, and committing
 * hands the new text over together with the text read at the start. The opened page owns the lock,
 * so the caller must keep it alive until the commit returns.
 */
#include "block_page.h"

#include <utility>

#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/indexer/page_text.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"

namespace wiki {

WikiResult<BlockPage> open_block_page(const WikiIndex& index, std::string_view block_id,
                                      const std::optional<std::string>& expected_hash) {
  // Looked up before locking, since only the index tells which page to lock. The block may thus be
  // older than the text read below, from which `parsed` is made.
  WIKI_ASSIGN_OR_RETURN(Block block, get_block(index, block_id, false));
  // The page id comes from the index, which only holds ids that passed the
  // page-path rule.
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), block.page_id));
  WIKI_ASSIGN_OR_RETURN(std::filesystem::path file,
                        page_file_inside_root(index.root(), block.page_id));
  // Read only once the lock is held, so the hash check, the parse and the later commit all work
  // from the same text.
  WIKI_ASSIGN_OR_RETURN(std::string text, read_page_text(index, file));
  std::optional<std::string_view> expected;
  if (expected_hash) expected = *expected_hash;
  WIKI_TRY(check_expected_hash(block.page_id, text, expected));
  ParsedPage parsed = parse_page(text);
  return BlockPage{std::move(block), std::move(file), std::move(lock), std::move(text),
                   std::move(parsed)};
}

WikiResult<BlockEditResult> commit_block_edit(const WikiIndex& index, const BlockPage& page,
                                              std::string_view block_id, std::string new_text,
                                              bool dry_run) {
  WIKI_ASSIGN_OR_RETURN(EditCommit commit, commit_page_edit(index, page.file, page.text,
                                                            std::move(new_text), dry_run));
  // The first flag needs both a change and a real run: a dry run that would change the page
  // reports false, then true.
  return BlockEditResult{page.block.page_id, std::string(block_id), std::move(commit.diff),
                         !dry_run && commit.changed, commit.changed};
}

}  // namespace wiki
