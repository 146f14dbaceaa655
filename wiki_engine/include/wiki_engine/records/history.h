// ReviewHistoryEntry: one recorded review decision on a block (a row of
// `review_history`). RawImportRecord: one imported source document (a row
// of `raw_imports`). Both live only in the index database; their JSON
// forms carry them through the metadata backup and command results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"

namespace wiki {

struct ReviewHistoryEntry {
  int64_t id = 0;
  std::string block_id;
  // Verification texts as stored, not checked against the enumeration.
  std::optional<std::string> from_verification;
  std::string to_verification;
  std::optional<std::string> reviewed_by;
  int64_t reviewed_at = 0;
  std::optional<std::string> note;
  int64_t created_at = 0;

  bool operator==(const ReviewHistoryEntry&) const = default;
};

struct RawImportRecord {
  std::string raw_path;  // "raw/<copy name>", relative to the wiki root
  std::string source_path;
  std::string content_hash;
  int64_t imported_at = 0;

  bool operator==(const RawImportRecord&) const = default;
};

template <>
struct RecordTraits<ReviewHistoryEntry> {
  static constexpr std::string_view name = "ReviewHistoryEntry";
  static inline const auto fields = std::make_tuple(
      field("id", &ReviewHistoryEntry::id), field("block_id", &ReviewHistoryEntry::block_id),
      optional_field("from_verification", &ReviewHistoryEntry::from_verification),
      field("to_verification", &ReviewHistoryEntry::to_verification),
      optional_field("reviewed_by", &ReviewHistoryEntry::reviewed_by),
      field("reviewed_at", &ReviewHistoryEntry::reviewed_at),
      optional_field("note", &ReviewHistoryEntry::note),
      field("created_at", &ReviewHistoryEntry::created_at));
};

template <>
struct RecordTraits<RawImportRecord> {
  static constexpr std::string_view name = "RawImportRecord";
  static inline const auto fields =
      std::make_tuple(field("raw_path", &RawImportRecord::raw_path),
                      field("source_path", &RawImportRecord::source_path),
                      field("content_hash", &RawImportRecord::content_hash),
                      field("imported_at", &RawImportRecord::imported_at));
};

void write_review_history_entry_json(const ReviewHistoryEntry& entry, std::string& out);
Result<ReviewHistoryEntry, std::string> review_history_entry_from_json(std::string_view text);
Result<std::vector<ReviewHistoryEntry>, std::string> review_history_entries_from_json(
    std::string_view text);

void write_raw_import_record_json(const RawImportRecord& record, std::string& out);
Result<RawImportRecord, std::string> raw_import_record_from_json(std::string_view text);
Result<std::vector<RawImportRecord>, std::string> raw_import_records_from_json(
    std::string_view text);

}  // namespace wiki
