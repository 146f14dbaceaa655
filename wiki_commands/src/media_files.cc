/*
 * Picks names for new attachments and turns the media paths written in pages into real files below
 * the wiki root. For writing, prepare_assets_folder supplies the folder and store_new_media_file
 * tries the names of media_name_candidate in it until one can be created. For reading,
 * resolve_media_path puts a path through text rules first and the file system second, and
 * image_mime_type then judges a file by its name. No state is kept between calls.
 */
#include "media_files.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "wiki_commands/checks.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// A file-system failure as the commands show it: the system's own text.
std::string os_text(const WikiError& error) { return error.message; }

// Changes A to Z alone, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// The extension a stored name keeps; "x." has none.
std::optional<std::string_view> media_extension(std::string_view name) {
  const std::optional<std::string_view> extension = split_file_name(name).extension;
  if (!extension || extension->empty()) return std::nullopt;
  return extension;
}

bool has_url_scheme(std::string_view path) {
  const std::string scheme = ascii_lowered(path.substr(0, path.find(':')));
  for (std::string_view known : {"http", "https", "data", "blob", "file", "asset"}) {
    if (scheme == known) return true;
  }
  return false;
}

// Lets the later steps look for "/" alone: "img\a.png" becomes "img/a.png".
std::string slashed(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// The path from the wiki root that a media path of the page names: one that
// starts with the page's folder or with "/" counts from the root already.
std::string path_from_root(std::string_view page_folder, std::string_view normalised) {
  // The slash after the folder is part of the test. On a page in "notes", "notes/a.png" counts
  // from the root, but "notes2/a.png" is relative and becomes "notes/notes2/a.png".
  const bool names_page_folder = !page_folder.empty() && normalised.starts_with(page_folder) &&
                                 normalised.substr(page_folder.size()).starts_with('/');
  if (names_page_folder || normalised.starts_with('/')) {
    // Drops all leading slashes, so "//img/a.png" becomes "img/a.png"; a path of slashes alone
    // becomes empty.
    const size_t start = normalised.find_first_not_of('/');
    return std::string(start == std::string_view::npos ? "" : normalised.substr(start));
  }
  // A drive path is not joined to the folder: it stays as it is, for the
  // path rule to refuse.
  const bool drive = normalised.size() >= 2 && normalised[1] == ':' &&
                     ((normalised[0] >= 'a' && normalised[0] <= 'z') ||
                      (normalised[0] >= 'A' && normalised[0] <= 'Z'));
  if (page_folder.empty() || drive) return std::string(normalised);
  // Nothing is folded here: "../a.png" on a page in "notes" becomes "notes/../a.png", and the path
  // rule sees the ".." as written.
  return std::string(page_folder) + "/" + std::string(normalised);
}

}  // namespace

// With "photo.png" and the tag "1a2b3c4d", n = 0 gives "photo.png", n = 1 "photo-1a2b3c4d.png" and
// n = 2 "photo-1a2b3c4d-2.png".
std::string media_name_candidate(std::string_view name, std::string_view tag, uint64_t n) {
  if (n == 0) return std::string(name);
  std::string_view stem = split_file_name(name).stem;
  const std::optional<std::string_view> extension = media_extension(name);
  // Without a stem the name would begin with "-", so "image" stands in.
  if (stem.empty()) stem = "image";
  std::string out = fmt::format("{}-{}", stem, tag);
  if (n >= 2) out += fmt::format("-{}", n);
  if (extension) out += fmt::format(".{}", *extension);
  return out;
}

Result<fs::path, std::string> prepare_assets_folder(const fs::path& root,
                                                    std::string_view page_id) {
  // Checked before create_dirs runs, so that no folder is made along a path already known to leave
  // the root.
  WIKI_ASSIGN_OR_RETURN(fs::path folder, as_message(page_assets_dir_inside_root(root, page_id)));
  WikiResult<void> created = create_dirs(folder);
  if (!created.ok()) return failure(os_text(created.error()));
  // Once more now that the folder exists: a link may have been planted on
  // the way.
  WIKI_TRY(as_message(page_assets_dir_inside_root(root, page_id)));
  return folder;
}

Result<std::string, std::string> store_new_media_file(const fs::path& folder, std::string_view name,
                                                      std::string_view tag,
                                                      std::string_view bytes) {
  // No upper limit is set: the loop ends when a name is free or the file system reports a failure.
  // With "photo.png" and its tagged form both taken, n = 0 and n = 1 go by and n = 2 is used.
  // Attaching the same content again under the same name therefore makes another file.
  for (uint64_t n = 0;; ++n) {
    std::string candidate = media_name_candidate(name, tag, n);
    // Creating the file is both the test and the claim of the name. A separate look for an
    // existing entry would leave a gap in which another writer could take it.
    WikiResult<CreateOutcome> created = create_file_exclusive(folder / candidate, bytes);
    if (!created.ok()) return failure(os_text(created.error()));
    if (*created == CreateOutcome::Created) return candidate;
  }
}

Result<ResolvedMedia, std::string> resolve_media_path(const fs::path& root, std::string_view page,
                                                      std::string_view media_path) {
  WIKI_ASSIGN_OR_RETURN(const std::string page_id, page_arg(page));
  const std::string_view trimmed = trim_unicode(media_path);
  if (trimmed.empty()) return failure(std::string("media path is empty"));
  // Has to come before the join with the page's folder, after which a URL would look like a
  // relative path.
  if (has_url_scheme(trimmed)) {
    return failure(fmt::format("media path must be wiki-local: {}", media_path));
  }
  const std::string path = path_from_root(page_folder_part(page_id), slashed(trimmed));
  // The joined path is judged as text before the file system is touched.
  WIKI_TRY(validate_wiki_path_arg(path, "media path"));
  // Making the path canonical fails with the file system's own text, as
  // the read after it does.
  WikiResult<std::optional<ResolvedPath>> resolved =
      resolve_below_root(root, wiki_file_path(root, path));
  // Two outcomes are kept apart: an error is a file-system failure, while a good result holding no
  // path means the target lies outside the root.
  if (!resolved.ok()) return failure(os_text(resolved.error()));
  if (!*resolved) return failure(fmt::format("media path escapes wiki root: {}", media_path));
  struct stat st;
  // errno is read at once, before another call can overwrite it.
  if (::stat((*resolved)->real.c_str(), &st) != 0) return failure(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return failure(fmt::format("media not found: {}", media_path));
  return ResolvedMedia{std::move((*resolved)->real), utf8_lossy(path)};
}

std::optional<std::string_view> image_mime_type(const fs::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes = {{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"bmp", "image/bmp"},
      {"avif", "image/avif"},
  }};
  // Kept in a local because `extension` is a view into it.
  const std::string name = file.filename().string();
  const std::optional<std::string_view> extension = media_extension(name);
  if (!extension || !is_utf8(*extension)) return std::nullopt;
  const std::string lowered = ascii_lowered(*extension);
  for (const auto& [known, type] : kTypes) {
    // The view points at a string literal, so it stays valid after the return. "PHOTO.JPG" is
    // compared as "jpg" and gives "image/jpeg".
    if (lowered == known) return type;
  }
  return std::nullopt;
}

}  // namespace wiki
