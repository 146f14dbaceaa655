#include "wiki_engine/store/block_state.h"

#include <string>

#include "sqlite/collect_rows.h"
#include "store/block_meta_table.h"
#include "store/blocks_table.h"
#include "store/properties_table.h"
#include "store/review_history_table.h"

namespace wiki {
namespace {

WikiResult<KeptBlockMeta> meta_from_row(const Row& row) {
  KeptBlockMeta m;
  WIKI_ASSIGN_OR_RETURN(m.block_id, row.text("block_id"));
  WIKI_ASSIGN_OR_RETURN(m.source, row.text("source"));
  WIKI_ASSIGN_OR_RETURN(m.source_doc, row.optional_text("source_doc"));
  WIKI_ASSIGN_OR_RETURN(m.source_locator, row.optional_text("source_locator"));
  WIKI_ASSIGN_OR_RETURN(m.model_id, row.optional_text("model_id"));
  WIKI_ASSIGN_OR_RETURN(m.confidence, row.optional_real("confidence"));
  WIKI_ASSIGN_OR_RETURN(m.verification, row.text("verification"));
  WIKI_ASSIGN_OR_RETURN(m.agent_session_id, row.optional_text("agent_session_id"));
  WIKI_ASSIGN_OR_RETURN(m.reviewed_by, row.optional_text("reviewed_by"));
  WIKI_ASSIGN_OR_RETURN(m.reviewed_at, row.optional_int64("reviewed_at"));
  WIKI_ASSIGN_OR_RETURN(m.created_at, row.int64("created_at"));
  return m;
}

WikiResult<KeptReviewNote> note_from_row(const Row& row) {
  KeptReviewNote n;
  WIKI_ASSIGN_OR_RETURN(n.block_id, row.text(0));
  WIKI_ASSIGN_OR_RETURN(n.value, row.text(1));
  return n;
}

// Runs `sql`, with the page id bound when given, and reads every row; an
// unreadable row fails the read.
template <typename Read>
WikiResult<std::vector<RowValue<Read>>> read_rows(StatementCache& tx, const char* sql,
                                                  const std::string_view* page_id, Read read) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(sql));
  if (page_id) WIKI_TRY(stmt->bind(1, *page_id));
  return collect_rows(*stmt, read);
}

WikiResult<KeptBlockState> load(StatementCache& tx, const std::string_view* page_id) {
  KeptBlockState kept;
  WIKI_ASSIGN_OR_RETURN(
      kept.meta,
      read_rows(tx, page_id ? block_meta_table::kSelectByPage : block_meta_table::kSelectAll,
                page_id, meta_from_row));
  WIKI_ASSIGN_OR_RETURN(kept.history, read_rows(tx,
                                                page_id ? review_history_table::kSelectByPage
                                                        : review_history_table::kSelectAll,
                                                page_id, review_history_entry_from_row));
  WIKI_ASSIGN_OR_RETURN(kept.notes, read_rows(tx,
                                              page_id ? properties_table::kSelectReviewNotesByPage
                                                      : properties_table::kSelectReviewNotes,
                                              page_id, note_from_row));
  return kept;
}

// A failing lookup counts as a missing block: the row is then dropped.
bool block_still_exists(StatementCache& tx, const std::string& block_id) {
  WikiResult<bool> exists = block_exists(tx, block_id);
  return exists.ok() && *exists;
}

}  // namespace

WikiResult<bool> block_exists(StatementCache& tx, std::string_view block_id) {
  WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(blocks_table::kExists));
  WIKI_TRY(stmt->bind(1, block_id));
  WIKI_ASSIGN_OR_RETURN(bool found, stmt->step());
  stmt->reset();
  return found;
}

WikiResult<KeptBlockState> load_page_block_meta(StatementCache& tx, std::string_view page_id) {
  return load(tx, &page_id);
}

WikiResult<KeptBlockState> load_index_block_meta(StatementCache& tx) { return load(tx, nullptr); }

WikiResult<void> restore_block_meta(StatementCache& tx, const KeptBlockState& kept) {
  for (const KeptBlockMeta& m : kept.meta) {
    if (!block_still_exists(tx, m.block_id)) continue;
    WIKI_TRY(tx.run(block_meta_table::kWrite, m.block_id, m.source, m.source_doc, m.source_locator,
                    m.model_id, m.confidence, m.verification, m.agent_session_id, m.reviewed_by,
                    m.reviewed_at, m.created_at));
  }
  for (const ReviewHistoryEntry& r : kept.history) {
    if (!block_still_exists(tx, r.block_id)) continue;
    WIKI_TRY(tx.run(review_history_table::kInsertUnlessPresent, r.id, r.block_id,
                    r.from_verification, r.to_verification, r.reviewed_by, r.reviewed_at, r.note,
                    r.created_at));
  }
  for (const KeptReviewNote& n : kept.notes) {
    if (!block_still_exists(tx, n.block_id)) continue;
    WIKI_TRY(tx.run(properties_table::kUpsert, n.block_id, "review_note", n.value));
  }
  return {};
}

KeptBlockState state_of_blocks(const KeptBlockState& kept,
                               const std::unordered_set<std::string>& ids) {
  KeptBlockState out;
  for (const auto& m : kept.meta) {
    if (ids.count(m.block_id)) out.meta.push_back(m);
  }
  for (const auto& h : kept.history) {
    if (ids.count(h.block_id)) out.history.push_back(h);
  }
  for (const auto& n : kept.notes) {
    if (ids.count(n.block_id)) out.notes.push_back(n);
  }
  return out;
}

}  // namespace wiki
