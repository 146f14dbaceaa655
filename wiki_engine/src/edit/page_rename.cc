#include "edit/page_rename.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "edit/ref_rewrite.h"
#include "indexer/ingest.h"
#include "indexer/page_move.h"
#include "query/page_links.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Anything at the path, a dangling link included.
bool something_at(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The file stem of a page id: the last part without its last extension.
std::optional<std::string> page_stem(std::string_view page_id) {
  const fs::path name = wiki_file_path("", page_id).filename();
  if (name.empty()) return std::nullopt;
  std::string stem = name.stem().native();
  if (stem.empty() || !is_utf8(stem)) return std::nullopt;
  return stem;
}

bool begins_path(std::string_view text, size_t at) {
  if (at == 0) return true;
  static constexpr std::string_view kBoundaries = "/\\([<\"'` \t\r\n|=!";
  return kBoundaries.find(text[at - 1]) != std::string_view::npos;
}

// Both pages' locks, taken in the byte order of their paths so that two
// renames of the same pair cannot wait for each other; one lock when both
// ids name one file.
struct PairLock {
  PageFileLock first;
  std::optional<PageFileLock> second;
};

WikiResult<PairLock> lock_pair(const fs::path& root, std::string_view a, std::string_view b) {
  const std::string key_a = wiki_file_path("", a).string();
  const std::string key_b = wiki_file_path("", b).string();
  if (key_a == key_b) {
    WIKI_ASSIGN_OR_RETURN(PageFileLock only, lock_page_file(root, a));
    return PairLock{std::move(only), std::nullopt};
  }
  const std::string_view low = key_a < key_b ? a : b;
  const std::string_view high = key_a < key_b ? b : a;
  WIKI_ASSIGN_OR_RETURN(PageFileLock first, lock_page_file(root, low));
  WIKI_ASSIGN_OR_RETURN(PageFileLock second, lock_page_file(root, high));
  return PairLock{std::move(first), std::move(second)};
}

WikiError target_exists(std::string_view to) {
  return WikiError::other("target page already exists: " + std::string(to));
}

WikiError assets_exist(const fs::path& folder) {
  return WikiError::other("target assets directory already exists: " + utf8_lossy(folder.native()));
}

// Moves the page file and its attachments folder and rewrites the moved
// page's attachment paths; whether there was a folder to move.
WikiResult<bool> move_files(const WikiIndex& index, std::string_view from, std::string_view to,
                            const fs::path& old_file, const fs::path& new_file) {
  if (!something_at(old_file)) return failure(WikiError::page_not_found(std::string(from)));
  if (something_at(new_file)) return failure(target_exists(to));
  const fs::path old_assets = page_assets_dir(index.root(), from);
  const fs::path new_assets = page_assets_dir(index.root(), to);
  const bool has_assets = something_at(old_assets);
  if (has_assets && something_at(new_assets)) return failure(assets_exist(new_assets));

  WIKI_TRY(create_dirs(new_file.parent_path()));
  WIKI_ASSIGN_OR_RETURN(RenameOutcome moved, rename_no_replace(old_file, new_file));
  if (moved == RenameOutcome::TargetExists) return failure(target_exists(to));
  if (!has_assets) return false;
  WIKI_TRY(create_dirs(new_assets.parent_path()));
  WIKI_ASSIGN_OR_RETURN(RenameOutcome assets_moved, rename_no_replace(old_assets, new_assets));
  if (assets_moved == RenameOutcome::TargetExists) return failure(assets_exist(new_assets));
  WIKI_TRY(rewrite_assets_prefix(index, new_file, from, to));
  return true;
}

}  // namespace

WikiResult<void> rewrite_assets_prefix(const WikiIndex& index, const fs::path& page_file,
                                       std::string_view from, std::string_view to) {
  const std::optional<std::string> old_stem = page_stem(from);
  if (!old_stem) return failure(WikiError::other("invalid page path: " + std::string(from)));
  const std::optional<std::string> new_stem = page_stem(to);
  if (!new_stem) return failure(WikiError::other("invalid page path: " + std::string(to)));
  if (*old_stem == *new_stem) return {};

  WIKI_ASSIGN_OR_RETURN(std::string text, read_file_bytes(page_file));
  const std::string old_prefix = *old_stem + ".assets/";
  const std::string new_prefix = *new_stem + ".assets/";
  std::string out;
  size_t copied = 0;
  for (size_t at = text.find(old_prefix); at != std::string::npos;
       at = text.find(old_prefix, at + 1)) {
    if (at < copied || !begins_path(text, at)) continue;
    out.append(text, copied, at - copied);
    out.append(new_prefix);
    copied = at + old_prefix.size();
  }
  if (copied == 0) return {};
  out.append(text, copied);
  index.record_written_path(page_file);
  return write_file_atomic(page_file, out);
}

WikiResult<RenamePageResult> rename_page(const WikiIndex& index, std::string_view from,
                                         std::string_view to) {
  WIKI_TRY(validate_page_path(from));
  WIKI_TRY(validate_page_path(to));
  // The links to the page will be written with the new id: refuse an id
  // that cannot stand inside a link before anything moves.
  WIKI_TRY(check_ref_target(page_link_target(to)));
  RenamePageResult result{std::string(from), std::string(to), false, 0};
  std::string old_id;
  std::string new_id;
  {
    WIKI_ASSIGN_OR_RETURN(PairLock locks, lock_pair(index.root(), from, to));
    WIKI_ASSIGN_OR_RETURN(const fs::path old_file, page_file_inside_root(index.root(), from));
    WIKI_ASSIGN_OR_RETURN(const fs::path new_file, page_file_inside_root(index.root(), to));
    WIKI_ASSIGN_OR_RETURN(old_id, page_id_from_path(index.root(), old_file));
    WIKI_ASSIGN_OR_RETURN(new_id, page_id_from_path(index.root(), new_file));
    WIKI_ASSIGN_OR_RETURN(result.moved_assets, move_files(index, from, to, old_file, new_file));
    index.record_written_path(new_file);
    WIKI_TRY(move_page_rows(index, old_id, new_file));
  }
  // Each linking page is rewritten under its own lock, the moved page's
  // own links to itself included.
  WIKI_ASSIGN_OR_RETURN(result.rewritten_refs, rewrite_page_links(index, old_id, new_id));
  return result;
}

WikiResult<DeletePageResult> delete_page(const WikiIndex& index, std::string_view page) {
  WIKI_TRY(validate_page_path(page));
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page));
  WIKI_ASSIGN_OR_RETURN(const fs::path file, page_file_inside_root(index.root(), page));
  WIKI_ASSIGN_OR_RETURN(const std::string page_id, page_id_from_path(index.root(), file));
  DeletePageResult result{std::string(page), false, 0};
  WIKI_ASSIGN_OR_RETURN(result.inbound_refs, count_inbound_refs(index, page_id));

  // unlink refuses a folder that happens to carry the page's name.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    return failure(WikiError::io(os_error_text(errno)));
  }
  const fs::path assets = page_assets_dir(index.root(), page);
  if (something_at(assets)) {
    // A link in place of the folder goes alone; what it points at stays.
    std::error_code ec;
    fs::remove_all(assets, ec);
    if (ec) return failure(WikiError::io(os_error_text(ec.value())));
    result.deleted_assets = true;
  }
  WIKI_TRY(delete_page_rows(index, file));
  return result;
}

}  // namespace wiki
