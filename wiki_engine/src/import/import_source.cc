/*
 * Imports a file or folder into the wiki's raw area, records it by content hash, and indexes the
 * page that comes of it. A source whose hash is already recorded is answered from that record.
 * Otherwise a copy is staged in a work folder, a document is extracted to Markdown, and the copy,
 * media and note are put in the raw area before the record is written. Until then a failure
 * removes what was placed; once the record stands, the files stay even if indexing fails.
 */
#include "import/import_source.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "extract/extract_document.h"
#include "extract/extract_log.h"
#include "import/extracted_page.h"
#include "import/import_provenance.h"
#include "import/raw_area.h"
#include "import/work_dir.h"
#include "indexer/ingest.h"
#include "store/raw_imports_table.h"
#include "util/unicode_case.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/records/upsert_outcome.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Compares whole path components, so /wiki2 is not within /wiki, while a path is within itself.
// Links and ".." are not resolved here, so callers pass canonical paths.
bool is_within(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// A source holding the wiki root would copy the raw area into itself; one
// inside the index folder would copy the database, unless it is a file
// handed over for import.
WikiResult<void> check_source_place(const fs::path& source, const fs::path& root) {
  std::error_code ec;
  const fs::path real_source = fs::canonical(source, ec);
  if (ec) return {};
  const fs::path real_root = fs::canonical(root, ec);
  if (ec) return {};
  // The arguments are swapped compared with the index test below: here the root must not lie in
  // the source. A source equal to the root is refused too.
  if (is_within(real_root, real_source))
    return failure(
        WikiError::import("source contains the wiki root: " + utf8_lossy(source.string())));
  const fs::path index_folder = real_root / ".index";
  if (is_within(real_source, index_folder) && !is_within(real_source, index_folder / kUploadFolder))
    return failure(
        WikiError::import("source is inside the index folder: " + utf8_lossy(source.string())));
  return {};
}

// A raw folder that is a link out of the root would take the copies and
// their pages where the index never finds them.
WikiResult<void> check_raw_place(const fs::path& raw_dir, const fs::path& root) {
  // Resolving fails for a path that does not exist, so the raw folder must be created before this
  // check.
  std::error_code ec;
  const fs::path real_raw = fs::canonical(raw_dir, ec);
  if (ec) return failure(WikiError::import(os_error_text(ec.value())));
  const fs::path real_root = fs::canonical(root, ec);
  if (ec) return failure(WikiError::import(os_error_text(ec.value())));
  if (!is_within(real_raw, real_root))
    return failure(WikiError::outside_root(utf8_lossy(raw_dir.string())));
  return {};
}

// A lookup that fails at any step counts as no earlier import, so the source is then imported as
// new.
std::optional<std::string> earlier_import(const WikiIndex& index, const std::string& hash) {
  auto conn = index.connection();
  if (!conn.ok()) return std::nullopt;
  auto stmt = conn->get().prepare(raw_imports_table::kFindRawPathByHash);
  if (!stmt.ok() || !stmt->bind(1, hash).ok()) return std::nullopt;
  auto more = stmt->step();
  if (!more.ok() || !*more) return std::nullopt;
  auto path = stmt->row().text(0);
  if (!path.ok()) return std::nullopt;
  return *path;
}

WikiResult<void> insert_raw_import(const WikiIndex& index, const std::string& raw_path,
                                   const std::string& source, const std::string& hash) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.get().prepare(raw_imports_table::kWrite));
  // The values are bound in the order the statement expects: raw path, source, hash, time.
  WIKI_TRY(stmt.bind_all(raw_path, source, hash, now_unix_seconds()));
  WIKI_TRY(stmt.step());
  return {};
}

// What a new import has put down so far; removed unless the import keeps it.
class Leftovers {
 public:
  // Add only paths this import made itself: unless keep is called, the destructor deletes them
  // with all they contain.
  void add(fs::path p) { paths_.push_back(std::move(p)); }
  void keep() { paths_.clear(); }
  ~Leftovers() {
    for (const fs::path& p : paths_) {
      // The error is dropped so that cleanup does not throw from a destructor and the remaining
      // paths still get their turn.
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  }

 private:
  std::vector<fs::path> paths_;
};

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // An empty search text matches at every position, so the loop would not end.
  if (from.empty()) return text;
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

// The answer names only a page the index holds: a caller that opens it
// must find it.
WikiResult<WikiImportResult> finish(const WikiIndex& index, WikiImportResult result) {
  const ImportedPageSummary summary = imported_page_summary(index, result.page_id);
  // Only the page id is cleared; the raw and extracted paths stay in the answer, as they name
  // files and not indexed pages.
  if (!summary.held) result.page_id.reset();
  result.blocks = summary.blocks;
  result.title_guess = summary.title_guess;
  return result;
}

WikiResult<void> index_with_provenance(const WikiIndex& index, const fs::path& file,
                                       const std::string& page_id, const std::string& source_name) {
  // The page must be indexed first, because provenance is filled in on the block rows the index
  // holds for it.
  WIKI_TRY(upsert_page(index, file));
  WIKI_TRY(record_import_provenance(index, page_id, source_name));
  return {};
}

}  // namespace

WikiResult<WikiImportResult> import_source(const WikiIndex& index, std::string_view source_path,
                                           const Doc2mdSearch& search) {
  const fs::path root = index.root();
  const fs::path source{std::string(source_path)};
  struct stat st;
  // This call follows links, so a link to a regular file is imported as a file.
  if (::stat(source.c_str(), &st) != 0)
    return failure(WikiError::import("source not found: " + std::string(source_path)));
  WIKI_TRY(check_source_place(source, root));
  const fs::path raw_dir = root / "raw";
  if (auto made = create_dirs(raw_dir); !made.ok())
    return failure(WikiError::import(made.error().message));
  WIKI_TRY(check_raw_place(raw_dir, root));

  const bool is_file = S_ISREG(st.st_mode);
  WIKI_ASSIGN_OR_RETURN(std::string hash, as_wiki_error(is_file ? file_content_hash(source)
                                                                : folder_content_hash(source),
                                                        WikiError::import));

  WikiImportResult result;
  if (std::optional<std::string> earlier = earlier_import(index, hash)) {
    // For a record of raw/a.pdf the note would be raw/a.pdf.md. If it exists, it is the page; if
    // not, the raw copy's own path is tried, which fits a Markdown file imported as it is.
    const std::string candidate = *earlier + ".md";
    std::error_code ec;
    if (fs::exists(wiki_file_path(root, candidate), ec)) result.extracted_path = candidate;
    result.page_id = result.extracted_path.value_or(*earlier);
    // Fills provenance still missing from the earlier import. Locators written here start with the
    // raw path, not with the source's file name.
    WIKI_TRY(record_import_provenance(index, *result.page_id, *earlier));
    result.raw_path = *earlier;
    result.duplicate = true;
    return finish(index, std::move(result));
  }

  const fs::path name_part = source.filename();
  // A path that ends in a slash has an empty file name and is refused here.
  if (name_part.empty() || name_part == "." || name_part == "..")
    return failure(WikiError::import("invalid file name"));
  const std::string name = raw_safe_name(name_part.string());
  const std::string stamp = import_stamp(std::time(nullptr));
  // The copy waits in the work folder until its record is written: a
  // killed import leaves it there, for the sweep at start, and not in the
  // raw area without a record.
  WIKI_ASSIGN_OR_RETURN(ImportWorkDir work,
                        as_wiki_error(ImportWorkDir::make(root), WikiError::import));
  const fs::path staged = work.path() / "copy";
  if (is_file) {
    std::error_code ec;
    fs::copy_file(source, staged, fs::copy_options::overwrite_existing, ec);
    if (ec) return failure(WikiError::import(os_error_text(ec.value())));
  } else {
    WIKI_TRY(as_wiki_error(copy_dir_recursive(source, staged), WikiError::import));
  }
  const std::string source_text = utf8_lossy(std::string(source_path));

  const std::string extension = file_extension(source);
  const DocumentFormat format = document_format_from_extension(extension);
  // The extension is compared without a dot and in any letter case, so MD counts as Markdown.
  const bool markdown_copy = extension.size() == 2 && equals_ignoring_ascii_case(extension, "md");
  Leftovers leftovers;
  // These sources are stored without extraction. Of them, just the Markdown copy becomes a page,
  // being one already.
  if (!is_file || format == DocumentFormat::Unsupported || markdown_copy) {
    WIKI_ASSIGN_OR_RETURN(
        RawCopyName claimed,
        as_wiki_error(place_raw_copy(staged, raw_dir, stamp, name), WikiError::import));
    leftovers.add(claimed.copy);
    result.raw_path = "raw/" + claimed.stored_name;
    // If the record cannot be written, the copy is still listed in leftovers and is removed on
    // return.
    WIKI_TRY(insert_raw_import(index, result.raw_path, source_text, hash));
    leftovers.keep();
    if (markdown_copy) {
      WIKI_TRY(index_with_provenance(index, claimed.copy, result.raw_path, name));
      result.page_id = result.raw_path;
    }
    return finish(index, std::move(result));
  }

  // Media goes to the work folder first, because its final name is built from the stored name,
  // which is not claimed until extraction has succeeded. A failed extraction thus puts nothing in
  // the raw area.
  const fs::path work_media = work.path() / "media";
  auto extracted = extract_document(source, work.path() / "out.md", work_media, search);
  if (!extracted.ok()) {
    extract_logger()->warn("import of {} failed: {}", source_text, extracted.error());
    return failure(WikiError::import(std::move(extracted).error()));
  }
  WIKI_ASSIGN_OR_RETURN(
      RawCopyName claimed,
      as_wiki_error(place_raw_copy(staged, raw_dir, stamp, name), WikiError::import));
  leftovers.add(claimed.copy);
  result.raw_path = "raw/" + claimed.stored_name;

  std::string markdown = std::move(extracted->markdown);
  std::error_code ec;
  // A missing or empty media folder is not an error; the document then gets no media folder in the
  // raw area.
  if (fs::is_directory(work_media, ec) && !fs::is_empty(work_media, ec)) {
    const fs::path media = raw_dir / (claimed.stored_name + "_media");
    auto moved = rename_no_replace(work_media, media);
    if (!moved.ok()) return failure(WikiError::import(moved.error().message));
    if (*moved != RenameOutcome::Renamed)
      return failure(
          WikiError::import("media folder already exists: " + utf8_lossy(media.string())));
    // Listed only after the rename succeeded, so a folder that was already there is not deleted
    // with the leftovers.
    leftovers.add(media);
    // The extracted text may name media by its work folder path, which is no longer valid after
    // the move, so this must run before the page is rendered.
    markdown = replace_all(std::move(markdown), work_media.string(), media.string());
  }
  // The duplicate branch rebuilds this name by adding ".md" to the recorded raw path, so the two
  // must stay in step.
  const std::string note_id = result.raw_path + ".md";
  const fs::path note = raw_dir / (claimed.stored_name + ".md");
  std::string page =
      render_extracted_page(name, claimed.stored_name, extraction_method_text(extracted->method),
                            document_format_text(extracted->format), markdown);
  // Provenance is kept by block id, and only an anchor keeps an id from
  // one parse to the next.
  if (AnchoredText anchored = anchor_unanchored_blocks(page); !anchored.added.empty()) {
    page = std::move(anchored.text);
  }
  // Listed before the write, so a note is also removed if a later step fails before the record is
  // made.
  leftovers.add(note);
  if (auto written = write_file_atomic(note, page); !written.ok())
    return failure(WikiError::import(written.error().message));
  // The record comes after the note is on disk, so a later import of the same content that finds
  // the record can find the note too.
  WIKI_TRY(insert_raw_import(index, result.raw_path, source_text, hash));
  // From here on the copy is recorded; what follows leaves it in place.
  leftovers.keep();
  // An error here is returned, but the files and record remain, and importing the same content
  // again takes the duplicate branch.
  WIKI_TRY(index_with_provenance(index, note, note_id, name));
  result.extracted_path = note_id;
  result.page_id = note_id;
  return finish(index, std::move(result));
}

WikiResult<WikiImportResult> import_source(const WikiIndex& index, std::string_view source_path) {
  return import_source(index, source_path, Doc2mdSearch::for_this_process());
}

}  // namespace wiki
