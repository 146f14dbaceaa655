// The file work of the media commands: the names a new attachment may take,
// storing it under the first free one, finding an image a page refers to
// inside the wiki, and an image's MIME type. Failures are message texts;
// a file-system failure is the operating system's own text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/util/result.h"

namespace wiki {

// The `n`th name a new file called `name` may be stored under, with the
// tag (the first 8 hex digits of its content hash): n = 0 is the name
// itself, n = 1 "{stem}-{tag}.{ext}", n >= 2 "{stem}-{tag}-{n}.{ext}";
// without an extension the ".{ext}" is left off.
std::string media_name_candidate(std::string_view name, std::string_view tag, uint64_t n);

// The page's attachments folder, created with its missing parents; refused
// ("path outside wiki root: {}") when a link would take it out of the root.
Result<std::filesystem::path, std::string> prepare_assets_folder(const std::filesystem::path& root,
                                                                 std::string_view page_id);

// Creates a new file holding `bytes` in `folder` under the first candidate
// name no entry has, never replacing one that appears meanwhile; gives the
// name used.
Result<std::string, std::string> store_new_media_file(const std::filesystem::path& folder,
                                                      std::string_view name, std::string_view tag,
                                                      std::string_view bytes);

// An existing file inside the wiki that a page's media path names.
struct ResolvedMedia {
  std::filesystem::path file;  // links followed
  std::string path;            // from the wiki root, "/" separated, before links
};

// A media path as the page at `page_id` writes it: relative to the page's
// folder, or from the wiki root when it starts with the page's folder or
// with "/". Refuses a blank path, a URL scheme, a path leaving the root
// (by ".." or by a link) and a folder.
Result<ResolvedMedia, std::string> resolve_media_path(const std::filesystem::path& root,
                                                      std::string_view page_id,
                                                      std::string_view media_path);

// The MIME type of an image by its file's extension in any letter case;
// none for any other file.
std::optional<std::string_view> image_mime_type(const std::filesystem::path& file);

}  // namespace wiki
