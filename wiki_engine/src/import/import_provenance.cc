/*
 * Fills gaps in the provenance of a page's blocks, and reads back what the index holds of a page.
 * Recording runs in three steps: page_blocks reads the rows, update_for works out what a block
 * lacks, and set_block_meta writes it. The summary is a separate read that turns failures into
 * default values instead of errors.
 */
#include "import/import_provenance.h"

#include <vector>

#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "wiki_engine/edit/block_meta.h"
#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// The flag tells a block with no metadata from one whose metadata has empty fields; update_for
// treats the two differently.
struct BlockProvenance {
  std::string id;
  int64_t src_line = 0;
  bool has_meta = false;
  std::optional<std::string> source_doc;
  std::optional<std::string> source_locator;
  std::optional<double> confidence;
};

// Text made of whitespace alone counts as missing, so it gets replaced.
bool blank(const std::optional<std::string>& text) { return !text || trim_unicode(*text).empty(); }

std::optional<BlockMetaUpdate> update_for(const BlockProvenance& block, std::string_view page_id,
                                          std::string_view source_name) {
  const std::string_view name = trim_unicode(source_name);
  const std::string locator = name.empty()
                                  ? "imported document line " + std::to_string(block.src_line)
                                  : std::string(name) + " line " + std::to_string(block.src_line);
  BlockMetaUpdate update;
  if (!block.has_meta) {
    update.source = Provenance::DirectExtract;
    update.source_doc = std::string(page_id);
    update.source_locator = locator;
    update.confidence = 1.0f;
    return update;
  }
  // Metadata that exists keeps its source kind and its filled fields, so values set earlier are
  // not overwritten.
  if (blank(block.source_doc)) update.source_doc = std::string(page_id);
  if (blank(block.source_locator)) update.source_locator = locator;
  if (!block.confidence) update.confidence = 1.0f;
  // A block with all three fields filled leaves the update equal to a fresh one; the caller then
  // neither writes nor counts it.
  if (update == BlockMetaUpdate{}) return std::nullopt;
  return update;
}

WikiResult<std::vector<BlockProvenance>> page_blocks(const WikiIndex& index,
                                                     std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.get().prepare(blocks_table::kSelectProvenanceByPage));
  WIKI_TRY(stmt.bind(1, page_id));
  std::vector<BlockProvenance> blocks;
  for (;;) {
    auto more = stmt.step();
    // The caller gets the blocks read so far as a success, so a short list does not show that
    // reading stopped early.
    if (!more.ok() || !*more) break;  // a failing step ends the list
    const Row row = stmt.row();
    // Columns are read by position, so the select must keep this order: id, line, metadata,
    // document, locator, confidence.
    auto id = row.text(0);
    auto line = row.int64(1);
    auto meta = row.optional_text(2);
    auto doc = row.optional_text(3);
    auto locator = row.optional_text(4);
    auto confidence = row.optional_real(5);
    if (!id.ok() || !line.ok() || !meta.ok() || !doc.ok() || !locator.ok() || !confidence.ok())
      continue;  // an unreadable row is skipped
    blocks.push_back({*id, *line, meta->has_value(), *doc, *locator, *confidence});
  }
  return blocks;
}

}  // namespace

WikiResult<uint64_t> record_import_provenance(const WikiIndex& index, std::string_view page_id,
                                              std::string_view source_name) {
  // Every row is read, and the connection given back, before the first
  // update takes its own.
  WIKI_ASSIGN_OR_RETURN(std::vector<BlockProvenance> blocks, page_blocks(index, page_id));
  uint64_t updated = 0;
  for (const BlockProvenance& block : blocks) {
    std::optional<BlockMetaUpdate> update = update_for(block, page_id, source_name);
    if (!update) continue;
    // A failed write ends the call with its error, and the count of blocks updated before it is
    // lost.
    WIKI_TRY(set_block_meta(index, block.id, *update));
    ++updated;
  }
  return updated;
}

ImportedPageSummary imported_page_summary(const WikiIndex& index,
                                          const std::optional<std::string>& page_id) {
  ImportedPageSummary summary;
  if (!page_id) return summary;
  auto conn = index.connection();
  if (!conn.ok()) return summary;
  // The count and the title are read independently, so a failure in one still leaves the other
  // filled in.
  if (auto stmt = conn->get().prepare(blocks_table::kCountByPage); stmt.ok()) {
    if (stmt->bind(1, *page_id).ok()) {
      auto more = stmt->step();
      if (more.ok() && *more) {
        auto count = stmt->row().int64(0);
        // A negative count would wrap to a huge number in the unsigned field, so it is left at
        // zero.
        if (count.ok() && *count > 0) summary.blocks = static_cast<uint64_t>(*count);
      }
    }
  }
  if (auto stmt = conn->get().prepare(pages_table::kSelectTitleById); stmt.ok()) {
    if (stmt->bind(1, *page_id).ok()) {
      auto more = stmt->step();
      if (more.ok() && *more) {
        // The title query finding a row is what marks the page as held; a null title leaves the
        // guess empty but the page still held.
        summary.held = true;
        auto title = stmt->row().optional_text(0);
        if (title.ok() && *title) summary.title_guess = **title;
      }
    }
  }
  return summary;
}

}  // namespace wiki
