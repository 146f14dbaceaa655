// The state of blocks that lives only in the database (block metadata,
// review history, review notes). Page indexing reads it before it deletes a
// page's rows and writes it back for the block ids the new text still has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "wiki_engine/records/history.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// A block_meta row, every column as stored.
struct KeptBlockMeta {
  std::string block_id;
  std::string source;
  std::optional<std::string> source_doc;
  std::optional<std::string> source_locator;
  std::optional<std::string> model_id;
  std::optional<double> confidence;
  std::string verification;
  std::optional<std::string> agent_session_id;
  std::optional<std::string> reviewed_by;
  std::optional<int64_t> reviewed_at;
  int64_t created_at = 0;
};

// The value of a block's "review_note" property.
struct KeptReviewNote {
  std::string block_id;
  std::string value;
};

struct KeptBlockState {
  std::vector<KeptBlockMeta> meta;
  std::vector<ReviewHistoryEntry> history;  // whole rows, ids included, in id order
  std::vector<KeptReviewNote> notes;

  bool empty() const { return meta.empty() && history.empty() && notes.empty(); }
};

// The kept state of the blocks of one page. A column that cannot be read
// as its type fails the call.
WikiResult<KeptBlockState> load_page_block_meta(StatementCache& tx, std::string_view page_id);
// The kept state of every block of the index.
WikiResult<KeptBlockState> load_index_block_meta(StatementCache& tx);

// The rows of `kept` whose block id is one of `ids`.
KeptBlockState state_of_blocks(const KeptBlockState& kept,
                               const std::unordered_set<std::string>& ids);

// Whether the index has a block with this id.
WikiResult<bool> block_exists(StatementCache& tx, std::string_view block_id);

// Writes the kept rows back for every block id that exists now; the others
// are dropped. A kept review note replaces one the page text gives.
WikiResult<void> restore_block_meta(StatementCache& tx, const KeptBlockState& kept);

}  // namespace wiki
