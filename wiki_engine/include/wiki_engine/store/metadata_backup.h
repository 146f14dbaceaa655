// Export and import of the metadata the Markdown files do not carry: block
// metadata, review history and import records.
#pragma once

#include "wiki_engine/records/backup.h"
#include "wiki_engine/store/engine.h"

namespace wiki {

// Reads the three tables on one connection, each in key order. A row that
// cannot be read is left out with a warning; a failure while stepping
// through a table fails the export, since a shortened backup imported
// with replace would delete the rows it lost.
WikiResult<WikiMetadataBackup> export_metadata(const WikiIndex& index);

// Merges `backup` into the tables, or with `replace` empties them first,
// in one transaction; a dry run rolls it back and reports the same counts.
// Entries of blocks missing from the index are counted and skipped. A
// history entry equal to a stored row is a no-op; one whose id is taken by
// a different row is added under a new id. An import record whose raw_path
// is not a wiki-relative path under "raw/" refuses the whole import before
// anything is written.
WikiResult<MetadataImportReport> import_metadata(const WikiIndex& index,
                                                 const WikiMetadataBackup& backup, bool replace,
                                                 bool dry_run);

}  // namespace wiki
