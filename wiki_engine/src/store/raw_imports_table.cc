/*
 * Fills a RawImportRecord in the column order of kSelectAll; the first failed read returns its
 * error, not a partial record.
 */
#include "store/raw_imports_table.h"

namespace wiki {

WikiResult<RawImportRecord> raw_import_record_from_row(const Row& row) {
  RawImportRecord record;
  WIKI_ASSIGN_OR_RETURN(record.raw_path, row.text(0));
  WIKI_ASSIGN_OR_RETURN(record.source_path, row.text(1));
  WIKI_ASSIGN_OR_RETURN(record.content_hash, row.text(2));
  WIKI_ASSIGN_OR_RETURN(record.imported_at, row.int64(3));
  return record;
}

}  // namespace wiki
