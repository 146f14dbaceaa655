#include "wiki_engine/edit/attachments.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "edit/attachment_refs.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

WikiError errno_error(int errnum) { return WikiError::io(os_error_text(errnum)); }

// The page's text for the reference test; a page that cannot be read (or
// that a link takes out of the root) refers to nothing.
std::string page_text_or_empty(const WikiIndex& index, std::string_view page_id) {
  WikiResult<fs::path> file = page_file_inside_root(index.root(), page_id);
  if (!file.ok()) return {};
  WikiResult<std::string> text = read_text_file(*file);
  return text.ok() ? std::move(text).value() : std::string();
}

std::string slashed(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// The file name of a path that names a file directly inside the assets
// folder ("x.assets/a.png", "x.assets/./a.png"); none for one that goes
// through a sub-folder, whose last name would resolve to another file.
std::optional<std::string> direct_attachment_name(std::string_view relative_path) {
  std::vector<std::string_view> parts;
  const std::string path = slashed(relative_path);
  std::string_view rest = path;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  if (parts.size() != 2 || !is_utf8(parts[1])) return std::nullopt;
  return std::string(parts[1]);
}

std::string ascii_folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Sorted for the panel: referenced first, then by folded name. Name bytes
// break ties, so that the order never depends on the folder's listing order.
void sort_for_listing(std::vector<Attachment>& list) {
  std::sort(list.begin(), list.end(),
            [](const Attachment& a, const Attachment& b) { return a.name < b.name; });
  std::stable_sort(list.begin(), list.end(), [](const Attachment& a, const Attachment& b) {
    if (a.referenced != b.referenced) return a.referenced;
    return ascii_folded(a.name) < ascii_folded(b.name);
  });
}

class FolderReader {
 public:
  explicit FolderReader(DIR* dir) : dir_(dir) {}
  ~FolderReader() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// The plain files directly inside `folder`, as name and size.
WikiResult<std::vector<std::pair<std::string, uint64_t>>> plain_files(const fs::path& folder) {
  FolderReader dir(::opendir(folder.c_str()));
  if (dir.get() == nullptr) return failure(errno_error(errno));
  std::vector<std::pair<std::string, uint64_t>> files;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return failure(errno_error(errno));
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // Removed since the listing read it.
      if (errno == ENOENT) continue;
      return failure(errno_error(errno));
    }
    if (S_ISREG(st.st_mode)) files.emplace_back(name, static_cast<uint64_t>(st.st_size));
  }
  return files;
}

bool entry_exists(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The old file of a rename: a file (links followed) that stays in the root.
WikiResult<bool> is_file_inside_root(const fs::path& root, const fs::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  WIKI_ASSIGN_OR_RETURN(std::optional<ResolvedPath> resolved, resolve_below_root(root, file));
  return resolved.has_value();
}

// Rewrites the page's references from `old_paths` to `new_path` and commits
// the text when it changed. The caller holds the page's lock. A page file
// that cannot be read is left alone.
WikiResult<void> rewrite_page_refs(const WikiIndex& index, std::string_view page_id,
                                   std::initializer_list<std::string_view> old_paths,
                                   std::string_view new_path) {
  WikiResult<fs::path> file = page_file_inside_root(index.root(), page_id);
  if (!file.ok()) return {};
  WikiResult<std::string> text = read_text_file(*file);
  if (!text.ok()) return {};
  std::string rewritten = *text;
  for (std::string_view old_path : old_paths) {
    rewritten = rewrite_attachment_path(rewritten, old_path, new_path);
  }
  WIKI_TRY(commit_page_edit(index, *file, *text, std::move(rewritten), false));
  return {};
}

}  // namespace

WikiResult<std::vector<Attachment>> list_attachments(const WikiIndex& index,
                                                     std::string_view page_id) {
  WIKI_TRY(validate_page_path(page_id));
  WIKI_ASSIGN_OR_RETURN(const fs::path folder, page_assets_dir_inside_root(index.root(), page_id));
  const std::string text = page_text_or_empty(index, page_id);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return std::vector<Attachment>();
  WIKI_ASSIGN_OR_RETURN(auto files, plain_files(folder));
  const std::string folder_name = page_assets_folder_name(page_id);
  std::vector<Attachment> list;
  list.reserve(files.size());
  for (auto& [raw_name, size] : files) {
    Attachment a;
    a.name = utf8_lossy(raw_name);
    a.relative_path = folder_name + "/" + a.name;
    a.size_bytes = size;
    a.referenced = attachment_is_referenced(text, a.relative_path, a.name);
    list.push_back(std::move(a));
  }
  sort_for_listing(list);
  return list;
}

WikiResult<void> delete_attachment(const WikiIndex& index, std::string_view page_id,
                                   std::string_view relative_path) {
  WIKI_TRY(validate_attachment_path(page_id, relative_path));
  const std::optional<std::string> name = direct_attachment_name(relative_path);
  if (!name) {
    return failure(WikiError::other("invalid attachment path: " + std::string(relative_path)));
  }
  WIKI_ASSIGN_OR_RETURN(const fs::path folder, page_assets_dir_inside_root(index.root(), page_id));
  // Held so that no edit adds a reference between the test and the removal.
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page_id));
  if (attachment_is_referenced(page_text_or_empty(index, page_id), relative_path, *name)) {
    return failure(
        WikiError::other("attachment is still referenced: " + std::string(relative_path)));
  }
  // unlink never follows a link and refuses a folder.
  if (::unlink((folder / *name).c_str()) != 0 && errno != ENOENT) {
    return failure(errno_error(errno));
  }
  return {};
}

WikiResult<AttachmentRename> rename_attachment(const WikiIndex& index, std::string_view page_id,
                                               std::string_view relative_path,
                                               std::string_view new_name) {
  if (last_plain_name(new_name) != new_name || new_name.find_first_of("/\\") != std::string::npos) {
    return failure(WikiError::other("invalid attachment name"));
  }
  const std::string old_path = slashed(relative_path);
  WIKI_TRY(validate_attachment_path(page_id, old_path));
  WIKI_ASSIGN_OR_RETURN(const fs::path folder, page_assets_dir_inside_root(index.root(), page_id));
  AttachmentRename renamed;
  renamed.new_relative_path = page_assets_folder_name(page_id) + "/" + std::string(new_name);

  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), page_id));
  const std::string page_folder = page_folder_part(page_id);
  const fs::path old_file =
      wiki_file_path(index.root(), page_folder.empty() ? old_path : page_folder + "/" + old_path);
  WIKI_ASSIGN_OR_RETURN(const bool found, is_file_inside_root(index.root(), old_file));
  const fs::path new_file = folder / std::string(new_name);
  if (!found) {
    renamed.outcome = AttachmentRenameOutcome::NotFound;
  } else if (entry_exists(new_file)) {
    renamed.outcome = AttachmentRenameOutcome::AlreadyExists;
  } else {
    WIKI_ASSIGN_OR_RETURN(RenameOutcome moved, rename_no_replace(old_file, new_file));
    if (moved == RenameOutcome::TargetExists) {
      renamed.outcome = AttachmentRenameOutcome::AlreadyExists;
    } else {
      WIKI_TRY(
          rewrite_page_refs(index, page_id, {old_path, relative_path}, renamed.new_relative_path));
    }
  }
  return renamed;
}

}  // namespace wiki
