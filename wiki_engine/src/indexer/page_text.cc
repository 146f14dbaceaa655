/*
 * Reads a page's text from its file, addressed by path or by page id, and brings the index up to
 * date when the file turns out to be missing.
 */
#include "wiki_engine/indexer/page_text.h"

#include <cerrno>
#include <optional>

#include "indexer/ingest.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"

namespace wiki {

WikiResult<std::string> read_page_text(const WikiIndex& index, const std::filesystem::path& file) {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> text, read_text_file_if_exists(file));
  if (text) return std::move(*text);
  // The caller gets the not-found error only if this succeeds; otherwise the indexing error is
  // returned.
  WIKI_TRY(upsert_page(index, file));
  return failure(WikiError::io(os_error_text(ENOENT)));
}

WikiResult<std::string> read_page_file(const WikiIndex& index, std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(std::filesystem::path file, page_file_inside_root(index.root(), page_id));
  return read_page_text(index, file);
}

}  // namespace wiki
