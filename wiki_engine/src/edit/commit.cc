/*
 * Writes page files and brings the index up to date with them. The functions that take a page id
 * check the path, resolve it inside the root and then lock the page; the lock lasts until they
 * return, so the write and the re-index both happen under it. They end in write_new_page, which
 * makes the folders. commit_page_edit works on a file path from its caller and takes no lock
 * itself. Both routes meet in write_and_reindex.
 */
#include "wiki_engine/edit/commit.h"

#include <utility>

#include "indexer/ingest.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/hash.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// upsert_page gets the path and not the text, so the file must be written first. When the re-index
// fails, the error is returned although the file already holds the new text.
WikiResult<void> write_and_reindex(const WikiIndex& index, const std::filesystem::path& page_file,
                                   std::string_view text, const WithPageRows& with_rows) {
  index.record_written_path(page_file);
  WIKI_TRY(write_file_atomic(page_file, text));
  WIKI_TRY(upsert_page(index, page_file, with_rows));
  return {};
}

WikiResult<std::optional<std::string>> indexed_hash(const WikiIndex& index,
                                                    std::string_view page_id) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  return stored_content_hash(conn.get(), page_id);
}

// The page's hash in the index once the index has caught up with the file:
// when the file's bytes are not what was indexed (an outside edit, a new
// file, a removed one) the page is re-indexed first. None: neither indexed
// nor on disk.
WikiResult<std::optional<std::string>> current_indexed_hash(
    const WikiIndex& index, std::string_view page_id, const std::filesystem::path& page_file) {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> stored, indexed_hash(index, page_id));
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> bytes, read_file_if_exists(page_file));
  // In step means that the file exists and its hash equals the stored one, or that both are
  // absent. A file without a stored hash, or the reverse, leads to a re-index.
  const bool in_step = bytes ? stored && content_hash(*bytes) == *stored : !stored;
  if (in_step) return stored;
  WIKI_TRY(upsert_page(index, page_file));
  return indexed_hash(index, page_id);
}

// The page's file with its folders; the caller checked the page path.
WikiResult<void> write_new_page(const WikiIndex& index, const std::filesystem::path& page_file,
                                std::string_view content) {
  if (page_file.has_parent_path()) WIKI_TRY(create_dirs(page_file.parent_path()));
  return write_and_reindex(index, page_file, content, WithPageRows());
}

}  // namespace

// A dry run and an edit that changes nothing both return before the write, yet still carry the
// diff and the `changed` flag.
WikiResult<EditCommit> commit_page_edit(const WikiIndex& index,
                                        const std::filesystem::path& page_file,
                                        std::string_view old_text, std::string new_text,
                                        bool dry_run, const WithPageRows& with_rows) {
  EditCommit commit{line_diff(old_text, new_text), old_text != new_text};
  if (dry_run || !commit.changed) return commit;
  WIKI_TRY(write_and_reindex(index, page_file, new_text, with_rows));
  return commit;
}

WikiResult<void> write_page(const WikiIndex& index, std::string_view page_id,
                            std::string_view content) {
  WIKI_TRY(validate_page_path(page_id));
  WIKI_ASSIGN_OR_RETURN(const std::filesystem::path page_file,
                        page_file_inside_root(index.root(), page_id));
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page_id));
  return write_new_page(index, page_file, content);
}

WikiResult<std::optional<HashMismatch>> write_page_if_current(
    const WikiIndex& index, std::string_view page_id, std::string_view content,
    std::optional<std::string_view> expected_hash) {
  WIKI_TRY(validate_page_path(page_id));
  WIKI_ASSIGN_OR_RETURN(const std::filesystem::path page_file,
                        page_file_inside_root(index.root(), page_id));
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page_id));
  // No hash, or one of white space only, means an unconditional write.
  const std::string_view expected = expected_hash ? trim_unicode(*expected_hash) : "";
  if (!expected.empty()) {
    WIKI_ASSIGN_OR_RETURN(std::optional<std::string> current,
                          current_indexed_hash(index, page_id, page_file));
    if (!current) return failure(WikiError::page_not_found(std::string(page_id)));
    // A mismatch is a successful result that holds both hashes, not an error; an empty optional
    // means the page was written.
    if (expected != *current) return HashMismatch{std::string(expected), std::move(*current)};
  }
  WIKI_TRY(write_new_page(index, page_file, content));
  return std::optional<HashMismatch>();
}

}  // namespace wiki
