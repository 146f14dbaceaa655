// The engine handle's operations: one-line forwards to the engine functions.
#include "wiki_engine/index/engine.h"

#include "edit/commit.h"
#include "index/ingest.h"
#include "index/metadata_backup.h"
#include "index/outline.h"
#include "index/query_pages.h"
#include "index/rescan.h"
#include "index/workflow_store.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"

namespace wiki {

// The wiki:: qualifier is required throughout these forwards: inside a member, the bare name finds
// the member itself and hides the free function of the same name.
WikiResult<std::vector<Page>> WikiIndex::list_pages() const { return wiki::list_pages(*this); }

WikiResult<Page> WikiIndex::get_page(std::string_view page_id) const {
  // An id with no row comes back as a page_not_found error, so callers never have to test for an
  // empty page.
  return wiki::get_page(*this, page_id);
}

WikiResult<OutlineNode> WikiIndex::page_outline(std::string_view page_id) const {
  return wiki::page_outline(*this, page_id);
}

WikiResult<Block> WikiIndex::get_block(std::string_view block_id, bool include_subtree) const {
  // With include_subtree false, the block's children stay unqueried; with true, every level below
  // it is loaded by recursion.
  return wiki::get_block(*this, block_id, include_subtree);
}

WikiResult<void> WikiIndex::write_page(std::string_view page_id, std::string_view content) const {
  return wiki::write_page(*this, page_id, content);
}

WikiResult<std::optional<HashMismatch>> WikiIndex::write_page_if_current(
    std::string_view page_id, std::string_view content,
    std::optional<std::string_view> expected_hash) const {
  return wiki::write_page_if_current(*this, page_id, content, expected_hash);
}

WikiResult<std::string> WikiIndex::read_page_file(std::string_view page_id) const {
  // Goes to the file under root_ and not to the index, so the text can be newer than what get_page
  // reports until the page is indexed again.
  return read_text_file(wiki_file_path(root_, page_id));
}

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

WikiResult<UpsertOutcome> WikiIndex::upsert_page(const std::filesystem::path& path) const {
  return wiki::upsert_page(*this, path);
}

// Writes every page again in one transaction, whatever its stored hash, and carries the block
// metadata across the emptied tables.
WikiResult<ReindexReport> WikiIndex::rebuild_index() const { return wiki::rebuild_index(*this); }

// Skips files whose content hash equals the stored one and drops pages whose files are gone. An
// index with no pages takes the same full load as rebuild_index.
WikiResult<ReindexReport> WikiIndex::sync_index() const { return wiki::sync_index(*this); }

WikiResult<WikiMetadataBackup> WikiIndex::export_metadata() const {
  return wiki::export_metadata(*this);
}

WikiResult<MetadataImportReport> WikiIndex::import_metadata(const WikiMetadataBackup& backup,
                                                            bool replace, bool dry_run) const {
  return wiki::import_metadata(*this, backup, replace, dry_run);
}

}  // namespace wiki
