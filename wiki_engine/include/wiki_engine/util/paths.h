// The rules for paths that come from outside the engine (command arguments,
// plans, model replies) and the conversion between page ids and files.
//
// Paths are read with Windows rules so that a wiki behaves the same on every
// platform: "/" and "\" are both separators, "C:" and a leading pair of
// separators are prefixes. The rules are pure string functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/wiki_error.h"

namespace wiki {

// True when `path` has no prefix, no root and no ".." part (the empty path
// is wiki-relative).
bool is_wiki_relative_path(std::string_view path);

// A wiki-relative path whose extension is "md" in any letter case.
WikiResult<void> validate_page_path(std::string_view page_path);

// A valid page path plus an attachment path that names a file inside the
// page's "<stem>.assets" folder, written relative to the page's folder.
WikiResult<void> validate_attachment_path(std::string_view page_path,
                                          std::string_view attachment_path);

// The page id of `path`: its remainder below `root`, parts joined by "/".
// Fails with OutsideRoot when `path` does not begin with `root`.
WikiResult<std::string> page_id_from_path(const std::filesystem::path& root,
                                          const std::filesystem::path& path);

// The file that a checked wiki-relative path names below `root`. Every
// writer goes through here: the path is rebuilt from its parts with "/", so
// "\" never ends up inside a file name and "a//b.md/" names "a/b.md".
// `rel` must have passed one of the rules above.
std::filesystem::path wiki_file_path(const std::filesystem::path& root, std::string_view rel);

// The file of a page id that passed validate_page_path, for reading or
// writing it: links are resolved with the root as the boundary, and a page
// whose file or folder would lie outside the root (through a link), or
// inside the ".index" folder, is refused with "invalid page path: {}".
WikiResult<std::filesystem::path> page_file_inside_root(const std::filesystem::path& root,
                                                        std::string_view page_id);

// The file or folder a checked wiki-relative path names below `root`, as
// page_file_inside_root resolves it; none when a link takes it out of the
// root. The empty path names the root itself.
WikiResult<std::optional<std::filesystem::path>> path_inside_root(const std::filesystem::path& root,
                                                                  std::string_view rel);

// The attachments folder of a page: "<stem>.assets" beside the page file,
// where the stem is the file name without its last extension ("page" when
// the id has no file name or its stem is not valid UTF-8). No check and no
// file access: callers validate the page id first.
std::filesystem::path page_assets_dir(const std::filesystem::path& root, std::string_view page_id);

}  // namespace wiki
