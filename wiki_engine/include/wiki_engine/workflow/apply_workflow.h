// Carrying out a workflow task's plan: apply runs its pending steps one
// after another, recording each step's outcome in the step, in the task's
// report and as an event, saving the task after every step, and ends with
// a fresh health report; resume continues a task that stopped; cancel ends
// one that has not finished.
//
// One run per task at a time: a run holds the task's run lock from its
// first save to its last, and an apply or resume that finds the lock taken
// is refused. A cancel never waits for a run: it marks the stored task
// cancelled, and the run stops at its next save, between two steps, with
// every step it handled recorded.
#pragma once

#include <string_view>

#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The task as stored once the run ended. A completed or cancelled task is
// returned as loaded, with nothing written. Other "workflow task already
// running: {}" while another run holds the task; other "stored plan of
// workflow task {} cannot be read: {}" when the plan cannot be read, so the
// run never saves the empty plan over it.
WikiResult<WikiWorkflowTask> apply_workflow(const WikiIndex& index, std::string_view task_id);

// "applying", "verifying" and "partial" tasks are applied; a "failed" task
// is set back to "applying" with its error cleared, then applied; any other
// task is returned unchanged.
WikiResult<WikiWorkflowTask> resume_workflow(const WikiIndex& index, std::string_view task_id);

// Tasks that are not yet completed, partial, failed or cancelled become
// "cancelled" with the event "Workflow cancelled"; others are returned
// unchanged.
WikiResult<WikiWorkflowTask> cancel_workflow(const WikiIndex& index, std::string_view task_id);

}  // namespace wiki
