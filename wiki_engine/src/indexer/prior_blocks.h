// The blocks of the index as a rebuild found them before it emptied the
// tables: which page and occurrence held each id, and the blocks that may
// pass their drawn ids on, so that the rebuild gives the ids back to the
// blocks that held them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "wiki_engine/records/block.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

class PriorBlocks {
 public:
  struct Holder {
    std::string_view page_id;
    uint64_t content_hash = 0;
    int occurrence = 1;
  };

  // Reads every readable block row; a row that cannot be read names no
  // holder, and walk order decides for its id.
  static WikiResult<PriorBlocks> read(StatementCache& tx);

  std::optional<Holder> holder(const std::string& id) const;

  // The page's blocks as indexed whose ids were drawn, not given by an
  // anchor: those a re-parse may give to the blocks that replace them.
  // Only what that takes is filled in.
  std::vector<Block> unanchored_page(const std::string& page_id) const;

  // Every id a block held.
  std::vector<std::string> ids() const;

 private:
  struct Held {
    uint32_t page = 0;
    uint64_t content_hash = 0;
    int occurrence = 1;
  };
  std::vector<std::string> pages_;
  std::unordered_map<std::string, Held> held_;
  // Kept lean, as a wiki of unanchored pages has one for nearly every block.
  struct Drawn {
    std::string id;
    std::string content;
    uint32_t position = 0;
    BlockKind kind = BlockKind::Paragraph;
  };
  std::unordered_map<std::string, std::vector<Drawn>> unanchored_pages_;
};

}  // namespace wiki
