// The health report: what is broken or awaits review in the wiki, in one
// record. Nothing here writes.
#pragma once

#include <cstdint>

#include "wiki_engine/records/health.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The number of orphans a report lists, however many there are.
inline constexpr uint32_t kReportOrphanLimit = 100;

// Dead references, orphans (at most kReportOrphanLimit), duplicate
// anchors, ambiguous links, unanchored pages, then the review queues of
// "flagged" and of "rejected", in that order, each step on its own
// connection and outside any transaction, so a report taken during a write
// may mix states. The first step that fails fails the report; nothing of
// the others is returned.
WikiResult<WikiHealthReport> build_health_report(const WikiIndex& index);

}  // namespace wiki
