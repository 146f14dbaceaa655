// The deterministic ingest plan: made without any language model from the
// imported page alone. It proposes a source-page entry under "sources/"
// that links the imported page and a concept seed under "concepts/" with a
// short excerpt of it; without a page, one manual step to inspect the
// source.
#pragma once

#include <string>
#include <string_view>

#include "wiki_engine/records/plan.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"

namespace wiki {

// Never fails: an unreadable page file gives the fallback excerpt, a page
// that is not indexed takes its title from the task's.
WikiWorkflowPlan build_ingest_plan(const WikiIndex& index, const WikiWorkflowTask& task);

// A recorded recommendation: action "manual", an empty payload, created
// "skipped", so application never runs it.
WikiWorkflowOperation manual_operation(std::string id, std::string title, std::string description);

// Up to 500 characters of the page's prose: trimmed lines joined by
// spaces, headings without their "#", front-matter fences and the import's
// "source::", "method::" and "format::" lines left out; lines are taken
// until the joined text passes 420 characters.
std::string ingest_excerpt(std::string_view text);

}  // namespace wiki
