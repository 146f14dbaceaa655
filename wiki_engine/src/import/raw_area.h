// The raw area's side of an import: content hashes of a source (a file's
// bytes; a folder's sorted relative paths and their bytes), a fresh stored
// name that never replaces an earlier copy, and copying a folder. Reads
// are streamed, so a source is never held in memory whole. Symbolic links
// inside a source folder are neither followed nor copied.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "wiki_engine/util/result.h"

namespace wiki {

// The local time as "%Y%m%d_%H%M%S".
std::string import_stamp(std::time_t now);

// A file name as it may stand in the raw area, and in a link to its page:
// invalid UTF-8 replaced, line feeds and tabs turned into spaces, every
// other control character and each of "\\[]|#^" into "_"; a name too long
// for a file name with the stamp before it is cut to 200 bytes, keeping a
// short extension.
std::string raw_safe_name(std::string_view name);

Result<std::string, std::string> file_content_hash(const std::filesystem::path& file);
Result<std::string, std::string> folder_content_hash(const std::filesystem::path& folder);

struct RawCopyName {
  std::string stored_name;     // "<stamp>_<name>", or "<stamp>_<n>_<name>" when that was taken
  std::filesystem::path copy;  // raw folder / stored name
};

// Moves the finished copy `staged` (a file or a folder) into the raw area
// under the first free stored name: one that names nothing there, and
// whose note page and media folder do not exist yet. The move never
// replaces anything, so two imports never take one name.
Result<RawCopyName, std::string> place_raw_copy(const std::filesystem::path& staged,
                                                const std::filesystem::path& raw_dir,
                                                std::string_view stamp, std::string_view name);

// Copies the folder's files and folders below `target` (which may exist),
// in name order; the first failure ends the copy.
Result<void, std::string> copy_dir_recursive(const std::filesystem::path& source,
                                             const std::filesystem::path& target);

}  // namespace wiki
