// Files a browser hands to `diduraziv serve` for an import or an ingest,
// which read a path: each is kept under the name the user's file had, in a
// private folder of its own below the wiki's upload folder, until the page
// discards it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "wiki_engine/util/result.h"

namespace wiki {

// The commands of the two steps, on the command channel behind its token:
// the request body is the file's bytes and `?name=` its name; the discard
// takes the `path` the upload answered.
inline constexpr std::string_view kUploadCommand = "serve_upload";
inline constexpr std::string_view kDiscardUploadCommand = "serve_discard_upload";

// The path of the kept file.
Result<std::string, std::string> save_upload(const std::filesystem::path& root,
                                             std::string_view name, std::string_view bytes);

// Removes an upload's file and its folder; refuses any other path.
Result<void, std::string> discard_upload(const std::filesystem::path& root, std::string_view path);

}  // namespace wiki
