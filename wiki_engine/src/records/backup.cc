/*
 * Moves metadata backups and the reports about them through the shared JSON templates. A backup is
 * written pretty-printed and can be parsed back, while the import and export reports are only
 * written.
 */
#include "wiki_engine/records/backup.h"

namespace wiki {

void serialize_metadata_backup_pretty(const WikiMetadataBackup& backup, std::string& out) {
  write_json_pretty(backup, out);
}
Result<WikiMetadataBackup, std::string> parse_metadata_backup(std::string_view text) {
  return read_json_text<WikiMetadataBackup>(text);
}

void write_metadata_import_report_json(const MetadataImportReport& report, std::string& out) {
  write_json_text(report, out);
}
void write_metadata_export_result_json(const MetadataExportResult& result, std::string& out) {
  write_json_text(result, out);
}

}  // namespace wiki
