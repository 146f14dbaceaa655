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

// Attachment and media names.

// A file name split at its last dot. A name whose only dot is its first
// character (".png") is all stem; "x." has the stem "x" and an empty
// extension.
struct FileNameParts {
  std::string_view stem;
  std::optional<std::string_view> extension;
};
FileNameParts split_file_name(std::string_view name);

// The last part of `path` ("/" and "\" both separate, trailing separators
// ignored) when it is a plain name: none for "", ".", "..", "a/..", a bare
// root or drive, and for any path holding NUL. "C:\pics\cat.png" gives
// "cat.png".
std::optional<std::string_view> last_plain_name(std::string_view path);

// The folder part of a checked page id, its parts joined by "/" ("" for a
// page at the root), and the name of its attachments folder ("<stem>.assets",
// the stem as page_assets_dir takes it).
std::string page_folder_part(std::string_view page_id);
std::string page_assets_folder_name(std::string_view page_id);

// Where a path below `root` really leads once the links of its existing
// part are resolved (a last part that is a link is followed even when its
// target does not exist yet): `real`, and `below`, its part below the
// canonical root (empty for the root itself). No value when a link leads
// out of the root.
struct ResolvedPath {
  std::filesystem::path real;
  std::filesystem::path below;
};
WikiResult<std::optional<ResolvedPath>> resolve_below_root(const std::filesystem::path& root,
                                                           const std::filesystem::path& path);

// page_assets_dir, refused with OutsideRoot ("path outside wiki root: {}",
// the folder as a wiki-relative path) when a link takes it out of the root
// or onto the root itself.
WikiResult<std::filesystem::path> page_assets_dir_inside_root(const std::filesystem::path& root,
                                                              std::string_view page_id);

}  // namespace wiki
