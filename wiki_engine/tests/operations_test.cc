// The handle's operations reach the engine functions with the arguments as
// given and bring back their values and errors unchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "indexer/ingest.h"
#include "support/index_fixture.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/query/outline.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/records/backup.h"
#include "wiki_engine/records/outline.h"
#include "wiki_engine/records/page.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/store/metadata_backup.h"
#include "wiki_engine/store/workflow_store.h"

namespace wiki {
namespace {

using wiki::testing::TestWiki;

// Two top-level blocks, the paragraph and the item "first"; the indented item becomes the child of
// "first". The text names no page kind.
constexpr char kPage[] = "Alpha\n\n- first\n  - nested\n";

TEST(EngineOperations, ReadsAndPageWrite) {
  TestWiki wiki;
  const WikiIndex& index = wiki.index();
  // One call both writes the file and indexes it: the reads below find the page with no sync in
  // between.
  ASSERT_TRUE(write_page(index, "concepts/notes.md", kPage).ok());
  EXPECT_TRUE(std::filesystem::exists(wiki.root() / "concepts/notes.md"));

  auto pages = list_pages(index);
  ASSERT_TRUE(pages.ok()) << pages.error().display();
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_EQ((*pages)[0].id, "concepts/notes.md");

  auto page = get_page(index, "concepts/notes.md");
  ASSERT_TRUE(page.ok());
  // The text says nothing of a kind, so Concept cannot come from there; the page lies under
  // concepts/.
  EXPECT_EQ(page->kind, PageKind::Concept);

  auto outline = page_outline(index, "concepts/notes.md");
  ASSERT_TRUE(outline.ok()) << outline.error().display();
  EXPECT_EQ(outline->block.content, page->title);
  ASSERT_EQ(outline->children.size(), 2u);
  // children[0] is the paragraph "Alpha", so the list item is the second child.
  const OutlineNode& list_item = outline->children[1];
  ASSERT_EQ(list_item.children.size(), 1u);

  // With true the block brings its children along in block->children, while the outline keeps them
  // in its nodes. Both ways must give the same ids.
  auto block = get_block(index, list_item.block.id, true);
  ASSERT_TRUE(block.ok()) << block.error().display();
  EXPECT_EQ(block->content, list_item.block.content);
  ASSERT_EQ(block->children.size(), 1u);
  EXPECT_EQ(block->children[0].id, list_item.children[0].block.id);

  // Errors come back as the engine functions give them.
  EXPECT_EQ(get_page(index, "Concepts/Notes.md").error().display(),
            "page not found: Concepts/Notes.md");
  EXPECT_EQ(get_block(index, "nope", false).error().display(), "block not found: nope");
  // The path climbs out of the wiki root. The write must fail and also leave no file beside the
  // root, so both are checked.
  auto climbing = write_page(index, "../outside.md", "x");
  ASSERT_FALSE(climbing.ok());
  EXPECT_FALSE(std::filesystem::exists(wiki.root().parent_path() / "outside.md"));
}

TEST(EngineOperations, WorkflowStore) {
  TestWiki wiki;
  const WikiIndex& index = wiki.index();
  // Only the id, the title and the two times are set; the other fields keep their defaults and
  // must still be accepted by the store.
  WikiWorkflowTask task;
  task.id = "wiki-ingest-1";
  task.title = "Ingest a.pdf";
  task.created_at = 1;
  task.updated_at = 2;
  ASSERT_TRUE(save_workflow_task(index, task).ok());
  ASSERT_TRUE(
      append_workflow_event(index, task.id, WikiWorkflowStatus::Planning, "created", std::nullopt)
          .ok());

  auto loaded = load_workflow_task(index, task.id);
  ASSERT_TRUE(loaded.ok()) << loaded.error().display();
  EXPECT_EQ(loaded->title, "Ingest a.pdf");
  auto tasks = list_workflow_tasks(index, 10);
  ASSERT_TRUE(tasks.ok());
  ASSERT_EQ(tasks->size(), 1u);
  // Events are looked up by the id of their task, and saving the task adds none of its own: the
  // one appended above is the only one.
  auto events = list_workflow_events(index, task.id);
  ASSERT_TRUE(events.ok());
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ((*events)[0].message, "created");

  EXPECT_EQ(load_workflow_task(index, "wiki-ingest-2").error().message,
            "wiki workflow task not found: wiki-ingest-2");
}

TEST(EngineOperations, IndexingAndMetadata) {
  TestWiki wiki;
  const WikiIndex& index = wiki.index();
  const std::filesystem::path file = wiki.root() / "pages" / "hand.md";
  std::filesystem::create_directories(file.parent_path());
  // Written past the engine, so the index knows nothing of it yet. The temporary stream closes at
  // the end of the statement, which puts the text on disk before upsert_page reads it. The anchor
  // fixes the block's id, and the block_meta row below relies on that id.
  std::ofstream(file) << "Written by hand ^b-hand0001\n";

  auto first = upsert_page(index, file);
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_EQ(first->kind, UpsertOutcome::Kind::Updated);
  // Nothing changed on disk since the first call, so the same page now counts as Unchanged.
  auto again = upsert_page(index, file);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->kind, UpsertOutcome::Kind::Unchanged);

  wiki.exec(
      "INSERT INTO block_meta (block_id, source, verification, created_at) "
      "VALUES ('b-hand0001', 'user_created', 'approved', 3)");
  auto backup = export_metadata(index);
  ASSERT_TRUE(backup.ok()) << backup.error().display();
  ASSERT_EQ(backup->block_meta.size(), 1u);
  EXPECT_EQ(backup->block_meta[0].block_id, "b-hand0001");

  // A dry run still counts the row it would import, and the report repeats both flags as they were
  // passed.
  auto report = import_metadata(index, *backup, /*replace=*/true, /*dry_run=*/true);
  ASSERT_TRUE(report.ok()) << report.error().display();
  EXPECT_TRUE(report->dry_run);
  EXPECT_TRUE(report->replace);
  EXPECT_EQ(report->block_meta_imported, 1u);

  std::filesystem::remove(file);
  // The same call removes the page from the index once its file is gone; a missing file is an
  // outcome here, not an error.
  auto gone = upsert_page(index, file);
  ASSERT_TRUE(gone.ok());
  EXPECT_EQ(gone->kind, UpsertOutcome::Kind::Deleted);
  EXPECT_TRUE(list_pages(index)->empty());
}

// Sync indexes only what changed; rebuild writes every page again.
TEST(EngineOperations, SyncAndRebuildRunTheRescan) {
  TestWiki wiki;
  const WikiIndex& index = wiki.index();
  std::filesystem::create_directories(wiki.root() / "pages");
  std::ofstream(wiki.root() / "pages" / "a.md") << "A ^b-aaaa0001\n";
  std::ofstream(wiki.root() / "pages" / "b.md") << "B ^b-bbbb0001\n";

  // Two new files with one block each and no links give updated 2, blocks 2 and refs 0.
  auto first = sync_index(index);
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_EQ(
      reindex_report_json(*first),
      R"({"scanned":2,"unchanged":0,"updated":2,"deleted":0,"errors":0,"blocks":2,"refs":0})");
  auto second = sync_index(index);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->unchanged, 2u);
  EXPECT_EQ(second->updated, 0u);

  std::filesystem::remove(wiki.root() / "pages" / "b.md");
  // "scanned" counts the files still on disk, so the removed page shows up only under "deleted".
  // The one left is unchanged and not written again, which is why blocks is 0.
  auto synced = sync_index(index);
  ASSERT_TRUE(synced.ok());
  EXPECT_EQ(
      reindex_report_json(*synced),
      R"({"scanned":1,"unchanged":1,"updated":0,"deleted":1,"errors":0,"blocks":0,"refs":0})");

  // The same untouched file now counts as updated and its block as written, because a rebuild does
  // not skip pages that are unchanged.
  auto rebuilt = rebuild_index(index);
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().display();
  EXPECT_EQ(
      reindex_report_json(*rebuilt),
      R"({"scanned":1,"unchanged":0,"updated":1,"deleted":0,"errors":0,"blocks":1,"refs":0})");
  ASSERT_EQ(list_pages(index)->size(), 1u);
}

}  // namespace
}  // namespace wiki
