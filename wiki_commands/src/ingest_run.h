// The whole ingest of one outside document: the import, the task with its
// deterministic plan, the model's plan in its place when the model gives a
// usable one, and the application when the caller asked for it. A failure
// of the model step alone is recorded on the task and is no failure here.
#pragma once

#include <optional>
#include <string>

#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/util/result.h"

namespace wiki {

struct IngestRunRequest {
  std::string source_path;
  std::optional<std::string> instructions;
  bool auto_apply = false;
};

// The task as the store holds it when the run ends, or the failure text of
// the import (unchanged) or of an engine step (its display text).
Result<WikiWorkflowTask, std::string> run_ingest(const WikiIndex& index,
                                                 const IngestRunRequest& request);

}  // namespace wiki
