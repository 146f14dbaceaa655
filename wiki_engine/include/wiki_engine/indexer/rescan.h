// The wiki rescan: brings the whole index into line with the wiki folder.
// Every Markdown file below the root is indexed, and pages whose files are
// gone are removed. Without the full flag only changed files are parsed,
// and written in batches of transactions; with it the derived tables are
// emptied first and every page is written again in one transaction,
// keeping block metadata, review history and review notes for the block ids
// that exist again. A sync of an index without pages is such a load too.
#pragma once

#include <string>

#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Compact JSON text, keys in declaration order.
std::string reindex_report_json(const ReindexReport& report);

// How a sync without the full flag tells a file unchanged.
enum class FileCheck {
  // Every file is read and hashed: a sync someone asked for.
  Contents,
  // A file whose stat matches the stamp of its last read is not read: the
  // sync at start-up, where a warm open must not read the whole wiki.
  Stamp,
};

WikiResult<ReindexReport> rescan_wiki(const WikiIndex& index, bool full,
                                      FileCheck check = FileCheck::Stamp);

// The rescan with the full flag set. The sync without it is the handle's
// (handle/sync_index.h), which sweeps what killed imports left first.
WikiResult<ReindexReport> rebuild_index(const WikiIndex& index);

}  // namespace wiki
