// The `raw_imports` table: every statement the engine runs on it, and the
// reader of its rows.
#pragma once

#include "wiki_engine/records/history.h"
#include "wiki_engine/sqlite/row.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {
namespace raw_imports_table {

inline constexpr char kSelectAll[] =
    "SELECT raw_path, source_path, content_hash, imported_at FROM raw_imports ORDER BY raw_path";
inline constexpr char kWrite[] =
    "INSERT OR REPLACE INTO raw_imports (raw_path, source_path, content_hash, imported_at)\n"
    "VALUES (?, ?, ?, ?)";
inline constexpr char kDeleteAll[] = "DELETE FROM raw_imports";
// Source import: an earlier copy of the same content, and dropping a copy
// whose import failed.
inline constexpr char kFindRawPathByHash[] =
    "SELECT raw_path FROM raw_imports WHERE content_hash = ? LIMIT 1";

}  // namespace raw_imports_table

// By position: raw_path, source_path, content_hash, imported_at, whatever
// the columns' names.
WikiResult<RawImportRecord> raw_import_record_from_row(const Row& row);

}  // namespace wiki
