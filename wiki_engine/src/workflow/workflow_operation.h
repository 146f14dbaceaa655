// One step of a workflow plan run against the wiki: its action picks the
// edit, its payload gives the edit's arguments, and a success answers with
// the value stored as the step's result. Every page change goes through
// the edit pipeline, so a step writes Markdown files and re-indexes them
// like any other edit.
#pragma once

#include "wiki_engine/json/value.h"
#include "wiki_engine/records/plan.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The step's result value, or why it failed: a payload that does not fit
// the action, an unknown action, or the edit's own error.
//   "write-block"          {"page", "result": the WriteBlockResult}
//   "assign-anchors"       {"page", "assigned": the new ids}
//   "fix-duplicate-anchor" the FixDuplicateAnchorWorkflowResult
//   "rewrite-ref"          {"from", "to", "rewritten": block refs + page links}
//   "manual"               {"manual": true, "message": the description}
WikiResult<JsonValue> run_workflow_operation(const WikiIndex& index,
                                             const WikiWorkflowOperation& operation);

}  // namespace wiki
