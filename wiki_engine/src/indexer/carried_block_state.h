// Block state lifted off the rows a sync removes (pages whose files are
// gone, blocks a changed page no longer has), held until the same sync
// writes a block with that id again, in whichever page. A file renamed or
// a block moved to another file outside the application so keeps its
// metadata, review history and review note.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "wiki_engine/records/block.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/store/block_state.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

class CarriedBlockState {
 public:
  // Keeps the rows of `state` whose block id is not among `staying`.
  void add(KeptBlockState state, const std::vector<Block>& staying = {});

  bool empty() const { return by_block_.empty(); }

  // Writes back the carried rows of these block ids (which the caller has
  // just written) and forgets them.
  WikiResult<void> restore_ids(StatementCache& tx, const std::vector<std::string>& ids);

 private:
  std::unordered_map<std::string, KeptBlockState> by_block_;
};

}  // namespace wiki
