// The walk of a wiki folder for the rescan: every Markdown page file below
// the root with what a stat of it said, in a fixed order (each folder's
// entries sorted by name bytes, a folder's entry before its contents).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indexer/page_file.h"

namespace wiki {

struct WalkedFile {
  std::string path;  // the root's path and the file's below it
  std::string page_id;
  // The file as a stat during the walk saw it (`checked_ns` 0); none when
  // that stat failed.
  std::optional<FileStamp> seen;
};

struct WikiWalk {
  std::vector<WalkedFile> files;
  // Page ids of folders that could not be listed: pages below them are not
  // known to be gone.
  std::vector<std::string> unreadable_folders;
  // Files skipped because their path is not valid UTF-8 or holds a
  // backslash: no page id would name them again.
  uint64_t bad_names = 0;
  // Temporary files of atomic writes (regular files, not links).
  std::vector<std::filesystem::path> temp_files;
};

// Folder links are not followed; a file link only when its target lies
// inside the root. Anything below a folder named ".index" is left out.
WikiWalk walk_wiki(const std::filesystem::path& root);

// Whether the walk meets the page `a` before the page `b`: their parts
// compared one by one, by bytes.
bool precedes_in_walk(std::string_view a, std::string_view b);

// True when `page_id` lies below one of the folders.
bool is_under_any(const std::string& page_id, const std::vector<std::string>& folders);

}  // namespace wiki
