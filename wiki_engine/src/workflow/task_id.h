// Workflow task ids: the kind's prefix and a random (version 4) UUID.
#pragma once

#include <string>

#include "wiki_engine/records/workflow.h"

namespace wiki {

// "wiki-ingest-{uuid}" or "wiki-maintenance-{uuid}", the UUID in its
// 36-character lower-case hyphenated form.
std::string new_workflow_task_id(WikiWorkflowKind kind);

}  // namespace wiki
