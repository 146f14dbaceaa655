// Opening the engine handle: the index database under a root, migrated, and
// rebuilt from the page files at once when the file was found damaged.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "wiki_engine/sqlite/pool.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/util/result.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The process-wide handle: a cell over open_wiki_index() that is never
// destroyed, since detached threads may still use it at exit.
Result<const WikiIndex*, std::string> wiki_index();

// Opens a handle on the root resolve_wiki_root() gives. Only wiki_index()
// calls it in the product.
WikiResult<std::unique_ptr<WikiIndex>> open_wiki_index();
// Opens a handle on an explicit root (tests and benchmarks).
WikiResult<std::unique_ptr<WikiIndex>> open_wiki_index_at(const std::filesystem::path& root,
                                                          const PoolSettings& settings = {});

// A new handle in place of `stale`, whose database file is no longer the
// one it opened (`reason` says how): what its connections still read is
// kept and salvaged into the index rebuilt from the page files, before
// the handle is handed out. The reopener of the cells above.
WikiResult<std::unique_ptr<WikiIndex>> reopen_wiki_index(const WikiIndex& stale,
                                                         const std::string& reason);

}  // namespace wiki
