// The engine handle's operations: one-line forwards to the engine functions.
#include "edit/block_edits.h"
#include "edit/block_meta.h"
#include "health/duplicate_anchors.h"
#include "query/review_queue.h"
#include "wiki_engine/store/engine.h"

#include "edit/commit.h"
#include "edit/page_rename.h"
#include "edit/ref_rewrite.h"
#include "indexer/ingest.h"
#include "indexer/page_text.h"
#include "indexer/rescan.h"
#include "query/backlinks.h"
#include "query/neighbourhood.h"
#include "query/outline.h"
#include "query/page_links.h"
#include "query/query_pages.h"
#include "query/reference_graph.h"
#include "store/metadata_backup.h"
#include "store/workflow_store.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"
// Page attachments.
#include "edit/attachments.h"

// Source import
#include "import/import_source.h"
#include "import/work_dir.h"

// Search.
#include "query/block_search.h"
#include "query/property_query.h"
#include "query/unified_search.h"

// Health report and counts.
#include "health/ambiguous_links.h"
#include "health/health_findings.h"
#include "health/health_report.h"
#include "query/wiki_stats.h"

// Workflow runs and the ingest task.
#include "wiki_engine/records/ingest_request.h"
#include "workflow/apply_workflow.h"
#include "workflow/ingest_workflow.h"

// Questions and maintenance planned with the language model.
#include "assist/ask_answer.h"
#include "workflow/maintenance_run.h"
#include "workflow/maintenance_workflow.h"
// Ingest planning by the language model.
#include "assist/llm_ingest_planner.h"

namespace wiki {

// The wiki:: prefix is needed in forwards like this one: inside the member, a bare list_pages
// would find the member itself and hide the engine function.
WikiResult<std::vector<Page>> WikiIndex::list_pages() const { return wiki::list_pages(*this); }

// The file's stamp is not checked here. get_current_page does that, and re-indexes the page if
// need be, before it calls the same engine function.
WikiResult<Page> WikiIndex::get_page(std::string_view page_id) const {
  return wiki::get_page(*this, page_id);
}

WikiResult<OutlineNode> WikiIndex::page_outline(std::string_view page_id) const {
  return wiki::page_outline(*this, page_id);
}

WikiResult<Block> WikiIndex::get_block(std::string_view block_id, bool include_subtree) const {
  return wiki::get_block(*this, block_id, include_subtree);
}

// Structure reads.
WikiResult<std::vector<Backlink>> WikiIndex::list_backlinks(std::string_view target) const {
  return wiki::list_backlinks(*this, target);
}

WikiResult<Graph> WikiIndex::build_graph(std::optional<std::string_view> scope) const {
  return wiki::build_graph(*this, scope);
}

WikiResult<Graph> WikiIndex::block_neighbors(std::string_view id, std::optional<uint32_t> depth,
                                             std::optional<uint32_t> limit) const {
  // An unset depth or limit is passed on unset; no default is filled in at this level.
  return wiki::block_neighbors(*this, id, depth, limit);
}

// Search.
WikiResult<std::vector<SearchHit>> WikiIndex::search_blocks(const SearchQuery& query) const {
  return wiki::search_blocks(*this, query);
}

WikiResult<UnifiedSearchResult> WikiIndex::search_unified(const UnifiedSearchQuery& query) const {
  return wiki::search_unified(*this, query);
}

WikiResult<std::vector<Block>> WikiIndex::query_properties(
    const std::vector<PropertyFilter>& filters) const {
  return wiki::query_properties(*this, filters);
}

// Const covers only the handle's own fields, not the wiki behind it, so methods that write can be
// const too.
WikiResult<void> WikiIndex::write_page(std::string_view page_id, std::string_view content) const {
  return wiki::write_page(*this, page_id, content);
}

// There are two layers to check: the outer result carries an engine error, and the optional inside
// it a hash mismatch. A caller that looks only at the first would take a mismatch for a successful
// write.
WikiResult<std::optional<HashMismatch>> WikiIndex::write_page_if_current(
    std::string_view page_id, std::string_view content,
    std::optional<std::string_view> expected_hash) const {
  return wiki::write_page_if_current(*this, page_id, content, expected_hash);
}

// More than a forward: the page id is first turned into a path under the root, and an id that
// page_file_inside_root refuses returns its error before any file is read.
WikiResult<std::string> WikiIndex::read_page_file(std::string_view page_id) const {
  WIKI_ASSIGN_OR_RETURN(std::filesystem::path file, page_file_inside_root(root_, page_id));
  return read_page_text(*this, file);
}

WikiResult<WriteBlockResult> WikiIndex::write_block(const WriteBlockOp& op) const {
  return wiki::write_block(*this, op);
}

WikiResult<BlockEditResult> WikiIndex::update_block(const UpdateBlockOp& op) const {
  return wiki::update_block(*this, op);
}

WikiResult<BlockEditResult> WikiIndex::delete_block(const DeleteBlockOp& op) const {
  return wiki::delete_block(*this, op);
}

WikiResult<BlockEditResult> WikiIndex::move_block(const MoveBlockOp& op) const {
  return wiki::move_block(*this, op);
}

// An unset value and an empty one are different arguments and reach the engine function as such,
// so a caller must not swap one for the other.
WikiResult<void> WikiIndex::set_property(std::string_view block_id, std::string_view key,
                                         std::optional<std::string_view> value) const {
  return wiki::set_property(*this, block_id, key, value);
}

WikiResult<std::vector<std::string>> WikiIndex::assign_anchors(std::string_view page_id) const {
  return wiki::assign_anchors(*this, page_id);
}

WikiResult<void> WikiIndex::set_block_meta(std::string_view block_id,
                                           const BlockMetaUpdate& update) const {
  return wiki::set_block_meta(*this, block_id, update);
}

// An unset status is handed on as it is, not replaced by a default status.
WikiResult<std::vector<Block>> WikiIndex::list_review_queue(
    std::optional<std::string_view> status) const {
  return wiki::list_review_queue(*this, status);
}

WikiResult<std::vector<ReviewHistoryEntry>> WikiIndex::list_review_history(
    std::string_view block_id) const {
  return wiki::list_review_history(*this, block_id);
}

WikiResult<std::vector<DuplicateAnchor>> WikiIndex::find_duplicate_anchors() const {
  return wiki::find_duplicate_anchors(*this);
}

WikiResult<FixDuplicateAnchorWorkflowResult> WikiIndex::fix_duplicate_anchor(
    std::string_view anchor) const {
  return wiki::fix_duplicate_anchor(*this, anchor);
}

// Health report and counts.
WikiResult<WikiHealthReport> WikiIndex::build_health_report() const {
  return wiki::build_health_report(*this);
}

WikiResult<std::vector<DeadRef>> WikiIndex::find_dead_refs() const {
  return wiki::find_dead_refs(*this);
}

WikiResult<std::vector<Block>> WikiIndex::find_orphans(uint32_t limit) const {
  return wiki::find_orphans(*this, limit);
}

WikiResult<std::vector<AmbiguousLink>> WikiIndex::find_ambiguous_links() const {
  return wiki::find_ambiguous_links(*this);
}

WikiResult<std::vector<Page>> WikiIndex::list_unanchored_pages() const {
  return wiki::list_unanchored_pages(*this);
}

WikiResult<WikiStats> WikiIndex::collect_stats() const { return wiki::collect_stats(*this); }

// Tasks are addressed by id here and in the apply, resume and cancel calls below, so a caller
// needs to keep only the id of a task it created.
WikiResult<WikiWorkflowTask> WikiIndex::load_workflow_task(std::string_view task_id) const {
  return wiki::load_workflow_task(*this, task_id);
}

WikiResult<std::vector<WikiWorkflowTask>> WikiIndex::list_workflow_tasks(uint32_t limit) const {
  return wiki::list_workflow_tasks(*this, limit);
}

WikiResult<std::vector<WikiWorkflowEvent>> WikiIndex::list_workflow_events(
    std::string_view task_id) const {
  return wiki::list_workflow_events(*this, task_id);
}

// Workflow runs and the ingest task.
WikiResult<WikiWorkflowTask> WikiIndex::apply_workflow(std::string_view task_id) const {
  return wiki::apply_workflow(*this, task_id);
}

WikiResult<WikiWorkflowTask> WikiIndex::resume_workflow(std::string_view task_id) const {
  return wiki::resume_workflow(*this, task_id);
}

WikiResult<WikiWorkflowTask> WikiIndex::cancel_workflow(std::string_view task_id) const {
  return wiki::cancel_workflow(*this, task_id);
}

// The request is taken by value and moved on, so a caller that passes a temporary or moves its own
// request in causes no deep copy.
WikiResult<WikiWorkflowTask> WikiIndex::create_ingest_workflow(
    IngestWorkflowRequest request) const {
  return wiki::create_ingest_workflow(*this, std::move(request));
}

// Questions and maintenance planned with the language model.
Result<AskAnswer, std::string> WikiIndex::answer_question(std::string_view question,
                                                          std::optional<uint32_t> limit) const {
  // The error here is plain text rather than the error type of WikiResult, as it also is for
  // run_maintenance, import_source and plan_ingest_with_llm. Code that handles both kinds must
  // treat them apart.
  return wiki::answer_question(*this, question, limit);
}

WikiResult<WikiWorkflowTask> WikiIndex::create_maintenance_workflow(
    const MaintenanceWorkflowRequest& request) const {
  return wiki::create_maintenance_workflow(*this, request);
}

// Takes the same request as create_maintenance_workflow but reports failure as text, so the two
// cannot be exchanged without changing the caller's error handling.
Result<WikiWorkflowTask, std::string> WikiIndex::run_maintenance(
    const MaintenanceWorkflowRequest& request) const {
  return wiki::run_maintenance(*this, request);
}

// Takes the path of a file, not a page id. The page's file lock is not taken here, whereas
// get_current_page holds it around its own call of the same engine function.
WikiResult<UpsertOutcome> WikiIndex::upsert_page(const std::filesystem::path& path) const {
  return wiki::upsert_page(*this, path);
}

// Unlike sync_index below, this does not sweep up abandoned import work first.
WikiResult<ReindexReport> WikiIndex::rebuild_index() const { return wiki::rebuild_index(*this); }

WikiResult<ReindexReport> WikiIndex::sync_index() const {
  // The start-up sync runs here, and with it the sweep of what killed
  // imports left.
  remove_abandoned_import_work(root_);
  // Runs after the sweep, so the sync does not start until the removal has returned.
  return wiki::sync_index(*this);
}

// The backup has the type that import_metadata takes, so an exported one can be passed straight
// back in.
WikiResult<WikiMetadataBackup> WikiIndex::export_metadata() const {
  return wiki::export_metadata(*this);
}

WikiResult<MetadataImportReport> WikiIndex::import_metadata(const WikiMetadataBackup& backup,
                                                            bool replace, bool dry_run) const {
  // replace and dry_run are neighbouring bools, so the compiler would accept them in the wrong
  // order. Keep the order in step with the engine function.
  return wiki::import_metadata(*this, backup, replace, dry_run);
}

// Page attachments.

WikiResult<std::vector<Attachment>> WikiIndex::list_attachments(std::string_view page_id) const {
  return wiki::list_attachments(*this, page_id);
}

WikiResult<void> WikiIndex::delete_attachment(std::string_view page_id,
                                              std::string_view relative_path) const {
  return wiki::delete_attachment(*this, page_id, relative_path);
}

WikiResult<AttachmentRename> WikiIndex::rename_attachment(std::string_view page_id,
                                                          std::string_view relative_path,
                                                          std::string_view new_name) const {
  // All three arguments are string views, so a mix-up of the old path and the new name would
  // compile without complaint.
  return wiki::rename_attachment(*this, page_id, relative_path, new_name);
}

// Source import
Result<WikiImportResult, std::string> WikiIndex::import_source(std::string_view source_path) const {
  // Adds an argument the caller does not see: the Doc2mdSearch is obtained anew at each call and
  // is not stored in the handle.
  return wiki::import_source(*this, source_path, Doc2mdSearch::for_this_process());
}

// Pages as files.
WikiResult<RenamePageResult> WikiIndex::rename_page(std::string_view from,
                                                    std::string_view to) const {
  // The old name comes first and the new one second, as in the two rewrite calls below. Both have
  // the same type, so only the order tells them apart.
  return wiki::rename_page(*this, from, to);
}

WikiResult<DeletePageResult> WikiIndex::delete_page(std::string_view page_id) const {
  return wiki::delete_page(*this, page_id);
}

// delete_page above does not ask for this count at this level; a caller that wants to know it
// before deleting has to call this first.
WikiResult<uint64_t> WikiIndex::count_inbound_refs(std::string_view page_id) const {
  return wiki::count_inbound_refs(*this, page_id);
}

WikiResult<uint64_t> WikiIndex::rewrite_block_refs(std::string_view from,
                                                   std::string_view to) const {
  return wiki::rewrite_block_refs(*this, from, to);
}

WikiResult<uint64_t> WikiIndex::rewrite_page_links(std::string_view from,
                                                   std::string_view to) const {
  return wiki::rewrite_page_links(*this, from, to);
}

// Ingest planning by the language model.
Result<WikiWorkflowTask, std::string> WikiIndex::plan_ingest_with_llm(
    const WikiWorkflowTask& task, std::string_view source_page,
    const std::optional<std::string>& instructions) const {
  // Takes the task itself, not its id as the apply and cancel calls do. The argument is const, so
  // the caller's copy stays as it was and any change shows only in the task returned.
  return wiki::plan_ingest_with_llm(*this, task, source_page, instructions);
}

WikiResult<void> WikiIndex::record_workflow_event(std::string_view task_id,
                                                  WikiWorkflowStatus status,
                                                  std::string_view message,
                                                  std::optional<JsonValue> details) const {
  // The details are this method's own copy and are moved on, which spares copying a large JSON
  // value again. Unset details stay unset.
  return wiki::record_workflow_event(*this, task_id, status, message, std::move(details));
}

}  // namespace wiki
