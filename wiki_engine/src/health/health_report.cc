/*
 * Gathers the separate health checks into one report, running them in turn on the same index. The
 * first check that fails ends the build, and its error is returned in place of a partial report.
 */
#include "wiki_engine/health/health_report.h"

#include "wiki_engine/health/ambiguous_links.h"
#include "wiki_engine/health/duplicate_anchors.h"
#include "wiki_engine/health/health_findings.h"
#include "wiki_engine/query/review_queue.h"

namespace wiki {

WikiResult<WikiHealthReport> build_health_report(const WikiIndex& index) {
  WikiHealthReport report;
  WIKI_ASSIGN_OR_RETURN(report.dead_refs, find_dead_refs(index));
  // The limit cuts a newest-first walk, so older orphans beyond it are missing from the report.
  WIKI_ASSIGN_OR_RETURN(report.orphans, find_orphans(index, kReportOrphanLimit));
  WIKI_ASSIGN_OR_RETURN(report.duplicate_anchors, find_duplicate_anchors(index));
  WIKI_ASSIGN_OR_RETURN(report.ambiguous_links, find_ambiguous_links(index));
  WIKI_ASSIGN_OR_RETURN(report.unanchored_pages, list_unanchored_pages(index));
  WIKI_ASSIGN_OR_RETURN(report.flagged_blocks, list_review_queue(index, "flagged"));
  WIKI_ASSIGN_OR_RETURN(report.rejected_blocks, list_review_queue(index, "rejected"));
  return report;
}

}  // namespace wiki
