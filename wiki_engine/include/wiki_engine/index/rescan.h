// The wiki rescan: brings the whole index into line with the wiki folder.
// Every Markdown file below the root is indexed, and pages whose files are
// gone are removed. Without the full flag only changed files are parsed,
// and written in batches of transactions; with it the derived tables are
// emptied first and every page is written again in one transaction,
// keeping block metadata, review history and review notes for the block ids
// that exist again. A sync of an index without pages is such a load too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "wiki_engine/index/engine.h"
#include "wiki_engine/json/record.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

struct ReindexReport {
  uint64_t scanned = 0;    // Markdown files found and indexed, whatever the outcome
  uint64_t unchanged = 0;  // ... whose content hash was unchanged
  uint64_t updated = 0;    // ... whose rows were replaced
  uint64_t deleted = 0;    // pages removed because no file was found for them
  uint64_t errors = 0;     // files that failed to index
  uint64_t blocks = 0;     // blocks rows written
  uint64_t refs = 0;       // refs rows written
};

template <>
struct RecordTraits<ReindexReport> {
  static constexpr std::string_view name = "ReindexReport";
  static inline const auto fields = std::make_tuple(
      field("scanned", &ReindexReport::scanned), field("unchanged", &ReindexReport::unchanged),
      field("updated", &ReindexReport::updated), field("deleted", &ReindexReport::deleted),
      field("errors", &ReindexReport::errors), field("blocks", &ReindexReport::blocks),
      field("refs", &ReindexReport::refs));
};

// Compact JSON text, keys in declaration order.
std::string reindex_report_json(const ReindexReport& report);

WikiResult<ReindexReport> rescan_wiki(const WikiIndex& index, bool full);

// The engine operations: the rescan with the full flag set or cleared.
WikiResult<ReindexReport> rebuild_index(const WikiIndex& index);
WikiResult<ReindexReport> sync_index(const WikiIndex& index);

// Opens the process-wide handle when nobody has yet and syncs the index
// with the folder (not full).
WikiResult<ReindexReport> startup_sync();

}  // namespace wiki
