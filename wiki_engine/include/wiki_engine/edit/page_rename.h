// Renaming and deleting whole pages: the page file with its attachments
// folder ("<stem>.assets" beside it), the index rows, and for a rename the
// links of the whole wiki.
#pragma once

#include <filesystem>
#include <string_view>

#include "wiki_engine/records/edit_results.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Moves the page `from` to `to`, never over an existing file or folder,
// with its attachments folder; keeps the block state of its block ids;
// then rewrites the links of other pages. Refusals come before anything
// moves.
WikiResult<RenamePageResult> rename_page(const WikiIndex& index, std::string_view from,
                                         std::string_view to);

// Removes the page file (a missing one is fine), its attachments folder and
// its index rows; reports how many references pointed at it.
WikiResult<DeletePageResult> delete_page(const WikiIndex& index, std::string_view page);

// In the page file, "<old stem>.assets/" becomes "<new stem>.assets/" where
// it begins a path: at the start of the text or after a separator, a
// bracket, a quote or white space, so "MyFoo.assets/" keeps its name when
// Foo is renamed. Written only when something changed.
WikiResult<void> rewrite_assets_prefix(const WikiIndex& index,
                                       const std::filesystem::path& page_file,
                                       std::string_view from, std::string_view to);

}  // namespace wiki
