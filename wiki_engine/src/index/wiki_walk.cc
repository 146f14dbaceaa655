/*
 * Collects the Markdown files below a root, depth first, with the page id of each. Walker reads a
 * folder whole, sorts it and then descends, gathering everything in one WikiWalk that run moves
 * out, so a Walker serves one run. A folder that cannot be read is recorded and the walk goes on.
 */
#include "index/wiki_walk.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <system_error>

#include "index/log_targets.h"
#include "index/page_file.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

bool is_valid_utf8(const std::string& text) { return utf8_lossy(text) == text; }

class Walker {
 public:
  explicit Walker(const fs::path& root) : root_(root) {
    std::error_code ec;
    canonical_root_ = fs::canonical(root, ec);
    // Left empty, it makes is_file_link_inside_root refuse every link, while plain files are still
    // collected.
    if (ec) canonical_root_.clear();
  }

  WikiWalk run() {
    visit(root_, "");
    return std::move(walk_);
  }

 private:
  void visit(const fs::path& folder, const std::string& rel) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
    // An error partway through lands here too, so entries already read are dropped rather than
    // passed off as the whole folder.
    if (ec) {
      walk_.unreadable_folders.push_back(utf8_lossy(rel));
      return;
    }
    // Directory iteration has no fixed order; sorting by the raw name makes the walk repeatable.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.path().filename().native() < b.path().filename().native();
    });
    for (const fs::directory_entry& entry : entries) {
      const std::string name = entry.path().filename().native();
      const std::string child_rel = rel.empty() ? name : rel + "/" + name;
      std::error_code type_ec;
      // Examines the link itself, not its target, so a linked folder is not entered and cannot
      // lead the walk in a circle.
      const fs::file_status own = entry.symlink_status(type_ec);
      if (type_ec) continue;
      if (fs::is_directory(own)) {
        if (name != ".index") visit(entry.path(), child_rel);
        continue;
      }
      if (!is_markdown_path(entry.path())) continue;
      if (fs::is_symlink(own) ? !is_file_link_inside_root(entry.path())
                              : !fs::is_regular_file(own)) {
        continue;
      }
      if (!is_valid_utf8(child_rel)) {
        // The page id would not name this file again.
        auto log = spdlog::get(kIngestLogTarget);
        (log ? log : spdlog::default_logger())
            ->warn("wiki rescan skipped a file whose name is not valid UTF-8: {}",
                   utf8_lossy(entry.path().native()));
        walk_.bad_names += 1;
        continue;
      }
      // By the path rule, so a backslash in a name splits it as it does elsewhere.
      auto page_id = page_id_from_path(root_, entry.path());
      if (page_id.ok()) walk_.files.push_back({entry.path(), std::move(page_id).value()});
    }
  }

  bool is_file_link_inside_root(const fs::path& link) const {
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(link, ec)) || ec) return false;
    const fs::path target = fs::canonical(link, ec);
    if (ec || canonical_root_.empty()) return false;
    // Compared by path component: with root /w, the target /w/a.md passes, while /w2/a.md differs
    // at the second component.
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

bool is_under_any(const std::string& page_id, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    // An empty folder name stands for the root, as in visit, and covers every page.
    if (folder.empty()) return true;
    // The slash test keeps "notes" from covering "notes2/a"; "notes/a" is covered, "notes" itself
    // is not.
    if (page_id.size() > folder.size() && page_id.starts_with(folder) &&
        page_id[folder.size()] == '/') {
      return true;
    }
  }
  return false;
}

}  // namespace wiki
