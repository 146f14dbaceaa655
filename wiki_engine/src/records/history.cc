#include "wiki_engine/records/history.h"

namespace wiki {

void write_review_history_entry_json(const ReviewHistoryEntry& entry, std::string& out) {
  write_json_text(entry, out);
}
Result<ReviewHistoryEntry, std::string> review_history_entry_from_json(std::string_view text) {
  return read_json_text<ReviewHistoryEntry>(text);
}
Result<std::vector<ReviewHistoryEntry>, std::string> review_history_entries_from_json(
    std::string_view text) {
  return read_json_text<std::vector<ReviewHistoryEntry>>(text);
}

void write_raw_import_record_json(const RawImportRecord& record, std::string& out) {
  write_json_text(record, out);
}
Result<RawImportRecord, std::string> raw_import_record_from_json(std::string_view text) {
  return read_json_text<RawImportRecord>(text);
}
Result<std::vector<RawImportRecord>, std::string> raw_import_records_from_json(
    std::string_view text) {
  return read_json_text<std::vector<RawImportRecord>>(text);
}

WikiResult<ReviewHistoryEntry> review_history_entry_from_row(const Row& row) {
  ReviewHistoryEntry entry;
  WIKI_ASSIGN_OR_RETURN(entry.id, row.int64(0));
  WIKI_ASSIGN_OR_RETURN(entry.block_id, row.text(1));
  WIKI_ASSIGN_OR_RETURN(entry.from_verification, row.optional_text(2));
  WIKI_ASSIGN_OR_RETURN(entry.to_verification, row.text(3));
  WIKI_ASSIGN_OR_RETURN(entry.reviewed_by, row.optional_text(4));
  WIKI_ASSIGN_OR_RETURN(entry.reviewed_at, row.int64(5));
  WIKI_ASSIGN_OR_RETURN(entry.note, row.optional_text(6));
  WIKI_ASSIGN_OR_RETURN(entry.created_at, row.int64(7));
  return entry;
}

WikiResult<RawImportRecord> raw_import_record_from_row(const Row& row) {
  RawImportRecord record;
  WIKI_ASSIGN_OR_RETURN(record.raw_path, row.text(0));
  WIKI_ASSIGN_OR_RETURN(record.source_path, row.text(1));
  WIKI_ASSIGN_OR_RETURN(record.content_hash, row.text(2));
  WIKI_ASSIGN_OR_RETURN(record.imported_at, row.int64(3));
  return record;
}

}  // namespace wiki
