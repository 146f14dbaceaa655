// A damaged index database at open: recognised before the pool opens it,
// moved aside with its journal files (kept, never deleted), and the index
// rebuilt from the page files with whatever lived only in the database
// (block metadata, review history and notes, import records, workflow
// tasks) copied back from the damaged file as far as it reads. The page
// files are only read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "wiki_engine/store/engine.h"

namespace wiki {

struct DamagedIndex {
  std::string reason;          // what was wrong, for the log
  std::filesystem::path kept;  // the damaged file's new name; absent when
                               // only its journal files were left
};

// Looks at the database file before any connection opens it: a file that
// is not a database (a folder, a foreign header, cut short), one a
// connection marked damaged, or journal files whose database is gone.
// When so, moves the file, its -wal and -shm and the mark aside to
// "<db>.damaged-<time>" and says why; none when there is nothing to mend.
std::optional<DamagedIndex> set_aside_damaged_index(const std::filesystem::path& db_path);

// The database file `stale` opened is no longer at its place, `reason`
// says why: copies what `stale`'s connections still read (a deleted file
// stays readable through them) to "<db>.damaged-<time>", then moves
// whatever is at the place now, with its journal files and the mark,
// aside beside it. The copy is the one salvaged; without one, the file
// that was moved.
DamagedIndex set_aside_replaced_index(const WikiIndex& stale, std::string reason);

// Rebuilds the freshly opened `index` from the page files, then copies
// the database-only rows of the damaged file into it (a row whose block
// is gone is left out), and logs what it did and how many rows of each
// table it copied back. A failure is logged; the index stays usable.
void recover_index(const WikiIndex& index, const DamagedIndex& damaged);

}  // namespace wiki
