#include "indexer/wiki_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include "indexer/page_file.h"
#include "store/log_targets.h"
#include "util/side_by_side.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

struct FolderEntry {
  std::string name;
  mode_t type;                    // the entry's own file type bits: a link is a link
  std::optional<FileStamp> seen;  // page files only
};

// The type as the listing gives it, without a stat where the file system
// fills it in; false when it cannot be known (the entry went away).
bool entry_type(DIR* dir, const dirent& entry, mode_t& type) {
  if (entry.d_type != DT_UNKNOWN) {
    type = DTTOIF(entry.d_type);
    return true;
  }
  struct stat st {};
  if (::fstatat(::dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  type = st.st_mode & S_IFMT;
  return true;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using OpenFolder = std::unique_ptr<DIR, DirCloser>;

// Every entry of the folder but "." and ".."; false when the folder cannot
// be listed to its end.
bool list_folder(DIR* dir, std::vector<FolderEntry>& entries) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    mode_t type;
    if (entry_type(dir, *entry, type)) entries.push_back({std::string(name), type, std::nullopt});
  }
  return errno == 0;
}

// The threads that stat the files of a large folder: on a warm cache the
// stats are most of the walk, and they do not wait on one another.
size_t stat_threads() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4); }

// The stamps of the folder's page files, each stat'ed by its name in the
// open folder rather than by a path walked again from the root. A link is
// followed, as reading the file would.
void stamp_page_files(DIR* dir, std::vector<FolderEntry>& entries) {
  constexpr size_t kFilesPerJob = 512;
  const auto stamp = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      FolderEntry& entry = entries[i];
      if (S_ISDIR(entry.type) || !is_markdown_name(entry.name)) continue;
      struct stat st {};
      if (::fstatat(::dirfd(dir), entry.name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)) {
        entry.seen = stamp_of(st, 0);
      }
    }
  };
  const size_t jobs = (entries.size() + kFilesPerJob - 1) / kFilesPerJob;
  if (jobs < 2) return stamp(0, entries.size());
  run_side_by_side(jobs, stat_threads(), [&](size_t job) {
    stamp(job * kFilesPerJob, std::min(entries.size(), (job + 1) * kFilesPerJob));
  });
}

class Walker {
 public:
  explicit Walker(const fs::path& root) : root_(root) {
    std::error_code ec;
    canonical_root_ = fs::canonical(root, ec);
    if (ec) canonical_root_.clear();
  }

  WikiWalk run() {
    visit(root_.native(), "", true);
    return std::move(walk_);
  }

 private:
  // `rel_is_utf8`: whether `rel` is valid UTF-8, so that each name below
  // needs checking alone.
  void visit(const std::string& folder, const std::string& rel, bool rel_is_utf8) {
    std::vector<FolderEntry> entries;
    {
      const OpenFolder dir(::opendir(folder.c_str()));
      if (!dir || !list_folder(dir.get(), entries)) {
        walk_.unreadable_folders.push_back(utf8_lossy(rel));
        return;
      }
      stamp_page_files(dir.get(), entries);
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : entries) {
      if (S_ISDIR(entry.type)) {
        if (entry.name != ".index") {
          visit(in_folder(folder, entry.name), child_rel(rel, entry.name),
                rel_is_utf8 && is_utf8(entry.name));
        }
        continue;
      }
      if (S_ISREG(entry.type) && is_atomic_write_temp_name(entry.name)) {
        walk_.temp_files.push_back(in_folder(folder, entry.name));
        continue;
      }
      if (!is_markdown_name(entry.name)) continue;
      std::string path = in_folder(folder, entry.name);
      if (S_ISLNK(entry.type) ? !is_file_link_inside_root(path) : !S_ISREG(entry.type)) {
        continue;
      }
      // The page id would not name this file again: not valid UTF-8, or a
      // backslash, which the path rule reads as a separator.
      if (!rel_is_utf8 || !is_utf8(entry.name)) {
        skip_bad_name(path, "is not valid UTF-8");
        continue;
      }
      if (rel.find('\\') != std::string::npos || entry.name.find('\\') != std::string::npos) {
        skip_bad_name(path, "holds a backslash");
        continue;
      }
      // The id is the path below the root: `rel` and the name, both valid
      // UTF-8 without a backslash.
      walk_.files.push_back({std::move(path), child_rel(rel, entry.name), entry.seen});
    }
  }

  void skip_bad_name(const std::string& path, const char* why) {
    engine_logger(kIngestLogTarget)
        ->warn("wiki rescan skipped a file whose name {}: {}", why, utf8_lossy(path));
    walk_.bad_names += 1;
  }

  // A path joined as text: a std::filesystem::path splits itself into its
  // parts at every construction, which for every file of a large wiki is
  // much of the walk.
  static std::string in_folder(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
  }

  static std::string child_rel(const std::string& rel, const std::string& name) {
    return rel.empty() ? name : rel + "/" + name;
  }

  bool is_file_link_inside_root(const fs::path& link) const {
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(link, ec)) || ec) return false;
    const fs::path target = fs::canonical(link, ec);
    if (ec || canonical_root_.empty()) return false;
    auto [root_end, target_it] =
        std::mismatch(canonical_root_.begin(), canonical_root_.end(), target.begin(), target.end());
    return root_end == canonical_root_.end() && target_it != target.end();
  }

  fs::path root_;
  fs::path canonical_root_;
  WikiWalk walk_;
};

}  // namespace

WikiWalk walk_wiki(const fs::path& root) { return Walker(root).run(); }

bool precedes_in_walk(std::string_view a, std::string_view b) {
  for (;;) {
    const size_t a_end = std::min(a.find('/'), a.size());
    const size_t b_end = std::min(b.find('/'), b.size());
    if (const int order = a.substr(0, a_end).compare(b.substr(0, b_end)); order != 0) {
      return order < 0;
    }
    // Equal parts so far: the shorter id comes first, as in byte order.
    if (a_end == a.size() || b_end == b.size()) return a_end == a.size() && b_end != b.size();
    a.remove_prefix(a_end + 1);
    b.remove_prefix(b_end + 1);
  }
}

bool is_under_any(const std::string& page_id, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (folder.empty()) return true;
    if (page_id.size() > folder.size() && page_id.starts_with(folder) &&
        page_id[folder.size()] == '/') {
      return true;
    }
  }
  return false;
}

}  // namespace wiki
