// The common beginning of an edit of an indexed block: the block from the
// index, its page file locked and read, the caller's hash checked, the
// text parsed; and the common end, the commit reported as BlockEditResult.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/parser/parsed_page.h"
#include "wiki_engine/records/block.h"
#include "wiki_engine/records/edit_results.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

struct BlockPage {
  Block block;  // as indexed, without its subtree
  std::filesystem::path file;
  PageFileLock lock;  // held until the edit is committed
  std::string text;
  ParsedPage parsed;
};

WikiResult<BlockPage> open_block_page(const WikiIndex& index, std::string_view block_id,
                                      const std::optional<std::string>& expected_hash);

// Commits `new_text` over the page and reports it for `block_id`.
WikiResult<BlockEditResult> commit_block_edit(const WikiIndex& index, const BlockPage& page,
                                              std::string_view block_id, std::string new_text,
                                              bool dry_run);

}  // namespace wiki
