// The last steps of every page edit: diff, write and re-index. Every write
// replaces the page file atomically and records its path with the engine
// first; the page's lock (lock_page) is held from the read of the old text
// to the re-index, so no two edits of one page build on the same text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/records/edit_results.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

struct EditCommit {
  std::string diff;      // line_diff of the old and the new text
  bool changed = false;  // the texts differ in some byte
};

// Writes `new_text` over `page_file` and re-indexes the page, unless this is
// a dry run or the text did not change. The caller read `old_text` from the
// file and holds the page's lock; no folders are created. `with_rows`, when
// given, is written on the re-index's transaction (upsert_page).
WikiResult<EditCommit> commit_page_edit(const WikiIndex& index,
                                        const std::filesystem::path& page_file,
                                        std::string_view old_text, std::string new_text,
                                        bool dry_run, const WithPageRows& with_rows = {});

// Writes a whole page (creating its folders) and re-indexes it. `page_id`
// comes from a caller and must pass the page-path rule.
WikiResult<void> write_page(const WikiIndex& index, std::string_view page_id,
                            std::string_view content);

// write_page behind the optimistic guard: the trimmed `expected_hash` must
// equal the page's content hash in the index. No hash, or a blank one,
// writes unguarded. Checked under the page's lock, and against the file as
// it is now: a file changed (or created) outside the application and not
// yet indexed is indexed first. A page neither indexed nor on disk is
// PageNotFound. A mismatch writes nothing and is returned as a value.
WikiResult<std::optional<HashMismatch>> write_page_if_current(
    const WikiIndex& index, std::string_view page_id, std::string_view content,
    std::optional<std::string_view> expected_hash);

}  // namespace wiki
