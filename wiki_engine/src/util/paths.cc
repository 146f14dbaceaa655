/*
 * Handles wiki paths in two stages, first as text and then on disk. parse_path cuts a path into a
 * prefix, a root flag and parts, with "/" and "\" both as separators, and the validators, id
 * builders and name helpers work on that result without touching the disk. The functions that end
 * in inside_root build a file path below the root and pass it to resolve_below_root, which follows
 * links, so a harmless-looking relative path that leads out through a link is still refused.
 */
#include "wiki_engine/util/paths.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "wiki_engine/util/page_ids.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

enum class PrefixKind { None, Drive, Share };
enum class PartKind { CurDir, ParentDir, Normal };

struct PathPart {
  PartKind kind;
  std::string_view text;
};

// The parts are views into the parsed text, so that text must outlive this struct.
struct ParsedPath {
  PrefixKind prefix = PrefixKind::None;
  char drive = 0;  // upper case; Drive only
  bool has_root = false;
  std::vector<PathPart> parts;
};

// Never fails; callers judge the result. "c:\a/./b" gives drive C, a root and the parts "a" and
// "b"; "//srv/x" gives a share without a root and the parts "srv" and "x".
ParsedPath parse_path(std::string_view p) {
  ParsedPath out;
  size_t i = 0;
  if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
    out.prefix = PrefixKind::Share;
    i = 2;
  } else if (p.size() >= 2 && is_ascii_letter(p[0]) && p[1] == ':') {
    out.prefix = PrefixKind::Drive;
    out.drive = ascii_upper(p[0]);
    i = 2;
  }
  // Looked up after the prefix, so "c:x" has a drive but no root, while "c:/x" has both.
  out.has_root = i < p.size() && is_separator(p[i]);
  while (i < p.size()) {
    while (i < p.size() && is_separator(p[i])) ++i;
    if (i == p.size()) break;
    const size_t start = i;
    while (i < p.size() && !is_separator(p[i])) ++i;
    const std::string_view text = p.substr(start, i - start);
    if (text == ".") {
      // "." only means something as the first part of a path without a root.
      if (out.parts.empty() && start == 0) out.parts.push_back({PartKind::CurDir, text});
    } else if (text == "..") {
      out.parts.push_back({PartKind::ParentDir, text});
    } else {
      out.parts.push_back({PartKind::Normal, text});
    }
  }
  return out;
}

// Empty when the path has no parts or ends in "." or ".." as a kept part. Trailing separators
// don't matter: "a/b/" gives "b".
std::optional<std::string_view> file_name(const ParsedPath& path) {
  if (path.parts.empty() || path.parts.back().kind != PartKind::Normal) return std::nullopt;
  return path.parts.back().text;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// The parts from `from` on, joined by "/"; a leading "." adds nothing.
std::string join_parts(const std::vector<PathPart>& parts, size_t from) {
  std::string out;
  for (size_t i = from; i < parts.size(); ++i) {
    // ".." parts are kept, so callers that must not climb have to check for them beforehand or
    // resolve the result.
    if (parts[i].kind == PartKind::CurDir) continue;
    if (!out.empty()) out += '/';
    out.append(parts[i].text);
  }
  return out;
}

std::string invalid_page_path(std::string_view page_path) {
  return "invalid page path: " + std::string(page_path);
}

}  // namespace

// Purely a text check. "a/../b" is refused although it would stay inside, and a first part like
// "c:" is refused as a drive. The empty path passes, having no prefix, root or "..".
bool is_wiki_relative_path(std::string_view path) {
  // No file system accepts NUL inside a name, and it would cut the path short
  // wherever it reaches a C interface.
  if (path.find('\0') != std::string_view::npos) return false;
  const ParsedPath parsed = parse_path(path);
  if (parsed.prefix != PrefixKind::None || parsed.has_root) return false;
  for (const PathPart& part : parsed.parts) {
    if (part.kind == PartKind::ParentDir) return false;
  }
  return true;
}

// The extension is compared without case, so "notes.MD" passes. A file called just ".md" fails,
// because split_file_name sees no extension in it.
WikiResult<void> validate_page_path(std::string_view page_path) {
  if (!is_wiki_relative_path(page_path)) {
    return failure(WikiError::other(invalid_page_path(page_path)));
  }
  const std::optional<std::string_view> name = file_name(parse_path(page_path));
  const std::optional<std::string_view> extension =
      name ? split_file_name(*name).extension : std::nullopt;
  if (!extension || !equals_ignore_ascii_case(*extension, "md")) {
    return failure(WikiError::other("page must be a markdown file: " + std::string(page_path)));
  }
  return {};
}

// Matches at any depth: "a/.index/b.md" counts as well as ".index".
bool names_index_folder(std::string_view path) {
  const ParsedPath parsed = parse_path(path);
  return std::any_of(parsed.parts.begin(), parsed.parts.end(),
                     [](const PathPart& part) { return part.text == ".index"; });
}

// Gives one spelling for equal paths: "./a\b//c.md" becomes "a/b/c.md". A refused path comes back
// unchanged, since joining its parts would turn "/a.md" into the valid id "a.md".
std::string canonical_page_id(std::string_view path) {
  if (!is_wiki_relative_path(path)) return std::string(path);
  return join_parts(parse_path(path).parts, 0);
}

WikiResult<void> validate_attachment_path(std::string_view page_path,
                                          std::string_view attachment_path) {
  WIKI_TRY(validate_page_path(page_path));
  if (!is_wiki_relative_path(attachment_path)) {
    return failure(WikiError::other("invalid attachment path: " + std::string(attachment_path)));
  }
  const std::optional<std::string_view> page_name = file_name(parse_path(page_path));
  if (!page_name || split_file_name(*page_name).stem.empty()) {
    return failure(WikiError::other(invalid_page_path(page_path)));
  }
  // With one kind of separator the prefix comparison below needs only one form. `parsed` holds
  // views into this copy, so the copy must stay alive and unchanged once parsed.
  std::string copy(attachment_path);
  for (char& c : copy) {
    if (c == '\\') c = '/';
  }
  // The attachment is given relative to the page's own folder: for the page "dir/x.md" it must
  // start with "x.assets/", not with "dir/".
  const std::string folder = std::string(split_file_name(*page_name).stem) + ".assets/";
  // The prefix is tested before back() is called; as `folder` is never empty, an empty attachment
  // path already fails there.
  const ParsedPath parsed = parse_path(copy);
  // The file name must lie below the assets folder: "x.assets/." names the
  // folder itself and is no attachment.
  const bool local = copy.compare(0, folder.size(), folder) == 0 && copy.back() != '/' &&
                     file_name(parsed).has_value() && parsed.parts.size() >= 2;
  if (!local) {
    return failure(
        WikiError::other("attachment is not local to page: " + std::string(attachment_path)));
  }
  return {};
}

// Compares text only and reads nothing from disk. With the root "/w", "/w/a/b.md" gives "a/b.md",
// and the root itself gives an empty id.
WikiResult<std::string> page_id_from_path(const std::filesystem::path& root,
                                          const std::filesystem::path& path) {
  const ParsedPath r = parse_path(root.native());
  const ParsedPath p = parse_path(path.native());
  bool inside = r.prefix == p.prefix && r.drive == p.drive && r.has_root == p.has_root &&
                r.parts.size() <= p.parts.size();
  // Whole parts are compared, so "/wiki2/a.md" is not taken to lie inside "/wiki".
  for (size_t i = 0; inside && i < r.parts.size(); ++i) {
    inside = r.parts[i].kind == p.parts[i].kind && r.parts[i].text == p.parts[i].text;
  }
  if (!inside) return failure(WikiError::outside_root(utf8_lossy(path.native())));
  // The id is valid UTF-8 even when the name on disk is not, as invalid bytes become U+FFFD.
  return utf8_lossy(join_parts(p.parts, r.parts.size()));
}

// The joined text never starts with a separator, so an absolute `rel` can't replace the root: "/a"
// gives root / "a".
std::filesystem::path wiki_file_path(const std::filesystem::path& root, std::string_view rel) {
  const std::string joined = join_parts(parse_path(rel).parts, 0);
  // Joining an empty path would add a trailing separator, and the result would no longer equal
  // `root` in the comparisons made by the callers below.
  return joined.empty() ? root : root / joined;
}

// An empty optional means the path leads outside; a failure means the disk could not be asked. The
// path handed back is the one built from `rel`, not its resolved form.
WikiResult<std::optional<std::filesystem::path>> path_inside_root(const std::filesystem::path& root,
                                                                  std::string_view rel) {
  const std::filesystem::path file = wiki_file_path(root, rel);
  WIKI_ASSIGN_OR_RETURN(const std::optional<ResolvedPath> resolved, resolve_below_root(root, file));
  // Only the path that names the root by its text may resolve to the root.
  if (!resolved || (resolved->below.empty() && file != root)) {
    return std::optional<std::filesystem::path>();
  }
  return std::optional<std::filesystem::path>(file);
}

// Turns the empty optional of path_inside_root into an error. The extension is not looked at here;
// validate_page_path does that.
WikiResult<std::filesystem::path> page_file_inside_root(const std::filesystem::path& root,
                                                        std::string_view page_id) {
  if (names_index_folder(page_id)) return failure(WikiError::other(invalid_page_path(page_id)));
  WIKI_ASSIGN_OR_RETURN(std::optional<std::filesystem::path> file, path_inside_root(root, page_id));
  // The root itself is no page file.
  if (!file || *file == root) return failure(WikiError::other(invalid_page_path(page_id)));
  return *file;
}

// For "dir/x.md" this is "dir/x.assets" below the root, built from text alone;
// page_assets_dir_inside_root adds the check for links.
std::filesystem::path page_assets_dir(const std::filesystem::path& root, std::string_view page_id) {
  const std::string folder = page_folder_part(page_id);
  const std::string assets = page_assets_folder_name(page_id);
  return folder.empty() ? root / assets : root / folder / assets;
}

// Attachment and media names.

FileNameParts split_file_name(std::string_view name) {
  // Only the last dot splits: "a.tar.gz" gives "a.tar" and "gz". A name whose only dot comes first
  // is all stem, and "a." has an extension that is present but empty.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// Takes any path, also an absolute one or one with "..", and keeps just its last name: "../a.png"
// gives "a.png".
std::optional<std::string_view> last_plain_name(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  return file_name(parse_path(path));
}

// "a/b.md" gives "a" and "b.md" gives an empty text. A final ".." is no file name and therefore
// stays.
std::string page_folder_part(std::string_view page_id) {
  ParsedPath parsed = parse_path(page_id);
  if (file_name(parsed)) parsed.parts.pop_back();
  return join_parts(parsed.parts, 0);
}

std::string page_assets_folder_name(std::string_view page_id) {
  const std::optional<std::string_view> name = file_name(parse_path(page_id));
  std::string_view stem = name ? split_file_name(*name).stem : std::string_view();
  // Without a usable stem the folder is "page.assets", so the name is never a bare ".assets" and
  // never holds invalid UTF-8.
  if (stem.empty() || !is_utf8(stem)) stem = "page";
  return std::string(stem) + ".assets";
}

// The root must exist, or canonical fails. An empty optional means the target lies outside;
// `below` is empty when it is the root itself.
WikiResult<std::optional<ResolvedPath>> resolve_below_root(const std::filesystem::path& root,
                                                           const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path real_root = std::filesystem::canonical(root, ec);
  if (ec) return failure(WikiError::io(ec.message()));
  // The existing part of the path with its links resolved, the rest as
  // written; the rest holds no "..", so only a link can lead out.
  // A link whose target does not exist yet would be created by a write.
  std::filesystem::path followed = path;
  // Looks at the last component alone; links in the folders above it are resolved by
  // weakly_canonical. An error left here for a missing file does no harm, since that later call
  // sets `ec` anew.
  if (std::filesystem::is_symlink(path, ec)) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return failure(WikiError::io(ec.message()));
    // A relative target counts from the folder that holds the link, not from the working
    // directory.
    followed = target.is_absolute() ? target : path.parent_path() / target;
  }
  ResolvedPath resolved;
  resolved.real = std::filesystem::weakly_canonical(followed, ec);
  if (ec) return failure(WikiError::io(ec.message()));
  // Both paths are resolved by now, so they can be compared component by component. Stopping
  // before the end of the root means that some root component has no match.
  auto [root_end, path_it] =
      std::mismatch(real_root.begin(), real_root.end(), resolved.real.begin(), resolved.real.end());
  if (root_end != real_root.end()) return std::optional<ResolvedPath>();
  // With the real root "/w", "/w/a/b.md" leaves "a/b.md".
  for (; path_it != resolved.real.end(); ++path_it) resolved.below /= *path_it;
  return std::optional<ResolvedPath>(std::move(resolved));
}

// Returns the folder as built from the page id, with links unresolved. The folder need not exist
// yet.
WikiResult<std::filesystem::path> page_assets_dir_inside_root(const std::filesystem::path& root,
                                                              std::string_view page_id) {
  std::filesystem::path folder = page_assets_dir(root, page_id);
  WIKI_ASSIGN_OR_RETURN(const std::optional<ResolvedPath> resolved,
                        resolve_below_root(root, folder));
  // A link to the root itself would make every file of the root an
  // attachment.
  if (!resolved || resolved->below.empty()) {
    // The error names the folder relative to the wiki, not its place on disk.
    const std::string part = page_folder_part(page_id);
    const std::string name = page_assets_folder_name(page_id);
    return failure(WikiError::outside_root(part.empty() ? name : part + "/" + name));
  }
  return folder;
}

}  // namespace wiki
