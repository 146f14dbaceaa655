// What an import records about the page it made: the provenance of the
// page's blocks (extracted from a document, with their source and line),
// and the page's block count and title for the import's answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Fills, for every block of the page, the provenance fields its metadata
// lacks: a block without metadata becomes direct_extract from `page_id`,
// located at "<source name> line <n>", confidence 1.0. Returns how many
// blocks were updated.
WikiResult<uint64_t> record_import_provenance(const WikiIndex& index, std::string_view page_id,
                                              std::string_view source_name);

struct ImportedPageSummary {
  bool held = false;  // the index has the page
  uint64_t blocks = 0;
  std::string title_guess;
};

// Never fails: anything unreadable counts as a page the index does not hold.
ImportedPageSummary imported_page_summary(const WikiIndex& index,
                                          const std::optional<std::string>& page_id);

}  // namespace wiki
