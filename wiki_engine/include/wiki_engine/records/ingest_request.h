// What an ingest task is made from: the file the user asked to ingest, the
// page its import produced, a title, the user's planning instructions, the
// import's result as a generic value, and whether to apply the plan at once.
#pragma once

#include <optional>
#include <string>

#include "wiki_engine/json/value.h"

namespace wiki {

struct IngestWorkflowRequest {
  std::optional<std::string> source_path;
  std::optional<std::string> source_page;  // blank counts as none
  std::optional<std::string> title;
  std::optional<std::string> instructions;
  std::optional<JsonValue> import;  // the WikiImportResult as a generic value
  bool auto_apply = false;
};

}  // namespace wiki
