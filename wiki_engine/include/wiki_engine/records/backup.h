// The metadata backup: block metadata, review history and import records,
// which the Markdown files do not carry. Its file is pretty JSON whose six
// keys are all required when read back; the import and export results are
// compact command results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/block_json.h"
#include "wiki_engine/records/history.h"

namespace wiki {

struct WikiMetadataBackup {
  uint32_t version = 1;  // read by nothing
  int64_t exported_at = 0;
  std::string wiki_root;
  std::vector<BlockMeta> block_meta;
  std::vector<ReviewHistoryEntry> review_history;
  std::vector<RawImportRecord> raw_imports;
};

// Counts of one import; for block metadata and history the imported and
// skipped counts add up to the input count.
struct MetadataImportReport {
  bool dry_run = false;
  bool replace = false;
  uint64_t block_meta_input = 0;
  uint64_t block_meta_imported = 0;
  uint64_t block_meta_skipped_missing_block = 0;
  uint64_t review_history_input = 0;
  uint64_t review_history_imported = 0;
  uint64_t review_history_skipped_missing_block = 0;
  uint64_t raw_imports_input = 0;
  uint64_t raw_imports_imported = 0;

  bool operator==(const MetadataImportReport&) const = default;
};

struct MetadataExportResult {
  std::string path;  // the file written
  uint64_t block_meta = 0;
  uint64_t review_history = 0;
  uint64_t raw_imports = 0;
};

template <>
struct RecordTraits<WikiMetadataBackup> {
  static constexpr std::string_view name = "WikiMetadataBackup";
  static inline const auto fields =
      std::make_tuple(field("version", &WikiMetadataBackup::version),
                      field("exported_at", &WikiMetadataBackup::exported_at),
                      field("wiki_root", &WikiMetadataBackup::wiki_root),
                      field("block_meta", &WikiMetadataBackup::block_meta),
                      field("review_history", &WikiMetadataBackup::review_history),
                      field("raw_imports", &WikiMetadataBackup::raw_imports));
};

template <>
struct RecordTraits<MetadataImportReport> {
  using R = MetadataImportReport;
  static constexpr std::string_view name = "MetadataImportReport";
  static inline const auto fields = std::make_tuple(
      field("dry_run", &R::dry_run), field("replace", &R::replace),
      field("block_meta_input", &R::block_meta_input),
      field("block_meta_imported", &R::block_meta_imported),
      field("block_meta_skipped_missing_block", &R::block_meta_skipped_missing_block),
      field("review_history_input", &R::review_history_input),
      field("review_history_imported", &R::review_history_imported),
      field("review_history_skipped_missing_block", &R::review_history_skipped_missing_block),
      field("raw_imports_input", &R::raw_imports_input),
      field("raw_imports_imported", &R::raw_imports_imported));
};

template <>
struct RecordTraits<MetadataExportResult> {
  static constexpr std::string_view name = "MetadataExportResult";
  static inline const auto fields =
      std::make_tuple(field("path", &MetadataExportResult::path),
                      field("block_meta", &MetadataExportResult::block_meta),
                      field("review_history", &MetadataExportResult::review_history),
                      field("raw_imports", &MetadataExportResult::raw_imports));
};

// The file's text: two-space indentation, one member per line, empty
// lists as [], no final line break.
void serialize_metadata_backup_pretty(const WikiMetadataBackup& backup, std::string& out);
// The whole file's text; errors end with " at line {} column {}".
Result<WikiMetadataBackup, std::string> parse_metadata_backup(std::string_view text);

void write_metadata_import_report_json(const MetadataImportReport& report, std::string& out);
void write_metadata_export_result_json(const MetadataExportResult& result, std::string& out);

}  // namespace wiki
