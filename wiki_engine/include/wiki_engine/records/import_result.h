// The answer of an import: where the copy went, the page that holds its
// content (if any), whether the content had been imported before, and that
// page's block count and title.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "wiki_engine/json/codec.h"
#include "wiki_engine/json/record.h"

namespace wiki {

struct WikiImportResult {
  std::string raw_path;                       // "raw/<stored name>"
  std::optional<std::string> extracted_path;  // the extracted page: raw path + ".md"
  std::optional<std::string> page_id;         // extracted page, or the Markdown copy itself
  bool duplicate = false;
  uint64_t blocks = 0;
  std::string title_guess;

  bool operator==(const WikiImportResult&) const = default;
};

template <>
struct RecordTraits<WikiImportResult> {
  static constexpr std::string_view name = "WikiImportResult";
  static inline const auto fields = std::make_tuple(
      field("raw_path", &WikiImportResult::raw_path),
      optional_field("extracted_path", &WikiImportResult::extracted_path),
      optional_field("page_id", &WikiImportResult::page_id),
      field("duplicate", &WikiImportResult::duplicate), field("blocks", &WikiImportResult::blocks),
      field("title_guess", &WikiImportResult::title_guess));
};

// The record as a generic value (members in key order, none as null): the
// details of an ingest task's first event and what its task is made from.
inline JsonValue wiki_import_result_to_value(const WikiImportResult& result) {
  return to_json_value(result);
}

}  // namespace wiki
