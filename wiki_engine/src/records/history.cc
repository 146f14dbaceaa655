/*
 * Carries review history entries and raw import records through the shared JSON templates. Either
 * type is written one record at a time but can be parsed singly or as a list, and a parse that
 * fails returns an error string in place of the records.
 */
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

}  // namespace wiki
