// The ingest task of an imported source: stored with its deterministic
// plan and the events "Ingest workflow created" and "Ingest plan ready",
// and applied at once when the request asks for it.
#pragma once

#include "wiki_engine/records/ingest_request.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The source page is the request's `source_page` when it is not blank,
// else the import value's "page_id" (when that member exists; only a
// string counts), else its "extracted_path" string. A source page that
// fails the page-path rule stops creation before anything is stored. The
// stored task, or with `auto_apply` the task as apply_workflow leaves it.
WikiResult<WikiWorkflowTask> create_ingest_workflow(const WikiIndex& index,
                                                    IngestWorkflowRequest request);

}  // namespace wiki
