// WikiIndex: the engine handle over one wiki root and its index database.
// One handle per process, opened on first use (WikiIndexCell, wiki_index())
// and kept until the process ends. Operations take one pooled connection for their whole
// run and pass that Connection& to the engine functions they call, so no
// operation ever holds two.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/sqlite/pool.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The operations' argument and result records; callers include the headers
// that define the ones they use.
struct AmbiguousLink;
struct AskAnswer;
struct Backlink;
struct Block;
struct DeadRef;
struct Graph;
struct HashMismatch;
struct BlockEditResult;
struct BlockMetaUpdate;
struct DeleteBlockOp;
struct DeletePageResult;
struct DuplicateAnchor;
struct FixDuplicateAnchorWorkflowResult;
struct MaintenanceWorkflowRequest;
struct MetadataImportReport;
struct MoveBlockOp;
struct OutlineNode;
struct Page;
struct PropertyFilter;
struct ReindexReport;
struct RenamePageResult;
struct ReviewHistoryEntry;
struct SearchHit;
struct SearchQuery;
struct UnifiedSearchQuery;
struct UnifiedSearchResult;
struct UpdateBlockOp;
struct UpsertOutcome;
struct WikiHealthReport;
struct WikiMetadataBackup;
struct WikiStats;
struct WikiWorkflowEvent;
struct WikiImportResult;
struct WikiWorkflowTask;
// Workflow runs and the ingest task.
struct IngestWorkflowRequest;
struct WriteBlockOp;
struct WriteBlockResult;
enum class WikiWorkflowStatus;
// Page attachments.
struct Attachment;
struct AttachmentRename;

class WikiIndex {
 public:
  WikiIndex(std::filesystem::path root, std::shared_ptr<ConnectionPool> pool)
      : root_(std::move(root)), pool_(std::move(pool)) {}
  WikiIndex(const WikiIndex&) = delete;
  WikiIndex& operator=(const WikiIndex&) = delete;

  // The root as resolved at open: not canonicalised, no separator added.
  const std::filesystem::path& root() const { return root_; }
  ConnectionPool& pool() const { return *pool_; }
  // A checked connection from the pool; WikiError::pool on timeout.
  WikiResult<PooledConnection> connection() const { return pool_->take(); }

  // Writers record the absolute path of a file just before writing it.
  void record_written_path(const std::filesystem::path& path) const;
  std::set<std::filesystem::path> written_paths() const;

  // The engine's operations for the other layers. Each forwards to the
  // engine function of the same name with this handle and returns its
  // result unchanged; see that function for what it does.
  WikiResult<std::vector<Page>> list_pages() const;
  WikiResult<Page> get_page(std::string_view page_id) const;
  WikiResult<OutlineNode> page_outline(std::string_view page_id) const;
  WikiResult<Block> get_block(std::string_view block_id, bool include_subtree) const;

  // Structure reads: the references that point at a target, the reference
  // graph of a scope, and the graph around one id.
  WikiResult<std::vector<Backlink>> list_backlinks(std::string_view target) const;
  WikiResult<Graph> build_graph(std::optional<std::string_view> scope) const;
  WikiResult<Graph> block_neighbors(std::string_view id, std::optional<uint32_t> depth,
                                    std::optional<uint32_t> limit) const;

  // Search.
  WikiResult<std::vector<SearchHit>> search_blocks(const SearchQuery& query) const;
  WikiResult<UnifiedSearchResult> search_unified(const UnifiedSearchQuery& query) const;
  WikiResult<std::vector<Block>> query_properties(const std::vector<PropertyFilter>& filters) const;

  WikiResult<void> write_page(std::string_view page_id, std::string_view content) const;
  WikiResult<std::optional<HashMismatch>> write_page_if_current(
      std::string_view page_id, std::string_view content,
      std::optional<std::string_view> expected_hash) const;
  // The page file's text as it is on disk; the index is not asked. `page_id`
  // must have passed the page-path rule.
  WikiResult<std::string> read_page_file(std::string_view page_id) const;

  // Block edits and review decisions.
  WikiResult<WriteBlockResult> write_block(const WriteBlockOp& op) const;
  WikiResult<BlockEditResult> update_block(const UpdateBlockOp& op) const;
  WikiResult<BlockEditResult> delete_block(const DeleteBlockOp& op) const;
  WikiResult<BlockEditResult> move_block(const MoveBlockOp& op) const;
  WikiResult<void> set_property(std::string_view block_id, std::string_view key,
                                std::optional<std::string_view> value) const;
  WikiResult<std::vector<std::string>> assign_anchors(std::string_view page_id) const;
  WikiResult<void> set_block_meta(std::string_view block_id, const BlockMetaUpdate& update) const;
  WikiResult<std::vector<Block>> list_review_queue(std::optional<std::string_view> status) const;
  WikiResult<std::vector<ReviewHistoryEntry>> list_review_history(std::string_view block_id) const;
  WikiResult<std::vector<DuplicateAnchor>> find_duplicate_anchors() const;
  WikiResult<FixDuplicateAnchorWorkflowResult> fix_duplicate_anchor(std::string_view anchor) const;

  // Health report and counts.
  WikiResult<WikiHealthReport> build_health_report() const;
  WikiResult<std::vector<DeadRef>> find_dead_refs() const;
  WikiResult<std::vector<Block>> find_orphans(uint32_t limit) const;
  WikiResult<std::vector<AmbiguousLink>> find_ambiguous_links() const;
  WikiResult<std::vector<Page>> list_unanchored_pages() const;
  WikiResult<WikiStats> collect_stats() const;

  WikiResult<WikiWorkflowTask> load_workflow_task(std::string_view task_id) const;
  WikiResult<std::vector<WikiWorkflowTask>> list_workflow_tasks(uint32_t limit) const;
  WikiResult<std::vector<WikiWorkflowEvent>> list_workflow_events(std::string_view task_id) const;

  // Workflow runs and the ingest task: apply, resume and cancel a task's
  // plan, and store a new ingest task with its deterministic plan.
  WikiResult<WikiWorkflowTask> apply_workflow(std::string_view task_id) const;
  WikiResult<WikiWorkflowTask> resume_workflow(std::string_view task_id) const;
  WikiResult<WikiWorkflowTask> cancel_workflow(std::string_view task_id) const;
  WikiResult<WikiWorkflowTask> create_ingest_workflow(IngestWorkflowRequest request) const;

  // Questions and maintenance planned with the language model: the
  // failures are message texts, as the commands answer them.
  Result<AskAnswer, std::string> answer_question(std::string_view question,
                                                 std::optional<uint32_t> limit) const;
  WikiResult<WikiWorkflowTask> create_maintenance_workflow(
      const MaintenanceWorkflowRequest& request) const;
  Result<WikiWorkflowTask, std::string> run_maintenance(
      const MaintenanceWorkflowRequest& request) const;

  WikiResult<UpsertOutcome> upsert_page(const std::filesystem::path& path) const;
  WikiResult<ReindexReport> rebuild_index() const;
  WikiResult<ReindexReport> sync_index() const;
  WikiResult<WikiMetadataBackup> export_metadata() const;
  WikiResult<MetadataImportReport> import_metadata(const WikiMetadataBackup& backup, bool replace,
                                                   bool dry_run) const;

  // Page attachments: the files of a page's "<stem>.assets" folder.
  WikiResult<std::vector<Attachment>> list_attachments(std::string_view page_id) const;
  WikiResult<void> delete_attachment(std::string_view page_id,
                                     std::string_view relative_path) const;
  WikiResult<AttachmentRename> rename_attachment(std::string_view page_id,
                                                 std::string_view relative_path,
                                                 std::string_view new_name) const;
  // Source import: one file or folder into the raw area, its record, and
  // for a document the extracted page with its blocks' provenance. Errors
  // are message texts.
  Result<WikiImportResult, std::string> import_source(std::string_view source_path) const;
  // Pages as files: rename and delete, and rewriting the references to a
  // page or a block across the wiki.
  WikiResult<RenamePageResult> rename_page(std::string_view from, std::string_view to) const;
  WikiResult<DeletePageResult> delete_page(std::string_view page_id) const;
  WikiResult<uint64_t> count_inbound_refs(std::string_view page_id) const;
  WikiResult<uint64_t> rewrite_block_refs(std::string_view from, std::string_view to) const;
  WikiResult<uint64_t> rewrite_page_links(std::string_view from, std::string_view to) const;

  // Ingest planning by the language model: the model's plan in place of
  // the task's stored one, or the one text of the step's failure. The
  // event append is the one the planning flows record their outcomes with.
  Result<WikiWorkflowTask, std::string> plan_ingest_with_llm(
      const WikiWorkflowTask& task, std::string_view source_page,
      const std::optional<std::string>& instructions) const;
  WikiResult<void> record_workflow_event(std::string_view task_id, WikiWorkflowStatus status,
                                         std::string_view message,
                                         std::optional<nlohmann::json> details) const;

 private:
  const std::filesystem::path root_;
  const std::shared_ptr<ConnectionPool> pool_;
  mutable std::mutex written_mu_;
  mutable std::set<std::filesystem::path> written_paths_;
};

// A handle opened by the first get() and kept as long as the cell;
// concurrent first callers wait for that open. A failed open leaves the
// handle unopened, so the next call tries again; its text is "failed to open
// wiki index: " followed by the error's debug form.
class WikiIndexCell {
 public:
  using Opener = std::function<WikiResult<std::unique_ptr<WikiIndex>>()>;
  explicit WikiIndexCell(Opener open) : open_(std::move(open)) {}
  WikiIndexCell(const WikiIndexCell&) = delete;
  WikiIndexCell& operator=(const WikiIndexCell&) = delete;

  Result<const WikiIndex*, std::string> get();

 private:
  const Opener open_;
  std::mutex open_mu_;
  std::unique_ptr<WikiIndex> owned_;  // written once, under open_mu_
  std::atomic<const WikiIndex*> opened_{nullptr};
};

// The process-wide handle: a cell over open_wiki_index() that is never
// destroyed, since detached threads may still use it at exit.
Result<const WikiIndex*, std::string> wiki_index();

// Opens a handle on the root resolve_wiki_root() gives. Only wiki_index()
// calls it in the product.
WikiResult<std::unique_ptr<WikiIndex>> open_wiki_index();
// Opens a handle on an explicit root (tests and benchmarks).
WikiResult<std::unique_ptr<WikiIndex>> open_wiki_index_at(const std::filesystem::path& root,
                                                          const PoolSettings& settings = {});

// TAVO_WIKI_ROOT trimmed of white space when it is valid UTF-8 and not
// blank; otherwise the home folder joined with ".kelvo/wiki". Without a
// home folder: WikiError::io("Could not find home directory").
WikiResult<std::filesystem::path> resolve_wiki_root();
// The same rule over a root named by the caller (a command line's root)
// instead of the environment.
WikiResult<std::filesystem::path> resolve_wiki_root_text(std::string_view named);

// Creates the five page folders under the resolved root, stopping at the
// first failure.
WikiResult<void> ensure_wiki_dirs();
WikiResult<void> ensure_wiki_dirs_at(const std::filesystem::path& root);

// The index database file under a root: <root>/.index/wiki.db.
std::filesystem::path index_db_path(const std::filesystem::path& root);

// Runs the per-connection PRAGMA batch (WAL, synchronous NORMAL, foreign
// keys, in-memory temp store, 32000 KiB cache) and adds the search rank
// function wiki_bm25.
WikiResult<void> configure_connection(Connection& conn);
// Opens one configured connection on an index database file.
WikiResult<Connection> open_index_connection(const std::filesystem::path& db_path);

}  // namespace wiki
