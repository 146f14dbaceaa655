/*
 * Decides which files on disk a page may load. The constructor turns the patterns into a list of
 * resolved absolute folders, and check() resolves the requested path before comparing it with
 * them, so links and ".." are judged by where they lead. A path that passes comes back in resolved
 * form. Open that form rather than the requested one, because open_regular_file() refuses a path
 * whose last component is a link.
 */
#include "desktop/shell/asset_scope.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include <fmt/format.h>

namespace wiki::shell {
namespace fs = std::filesystem;
namespace {

// A pattern with a new variable also needs a line in folder_of(); without one its base is empty
// and the constructor drops it.
constexpr std::array<std::string_view, 13> kPatterns = {
    "$HOME/.kelvo/**",
    "$HOME/.tavo-wiki/**",
    "$APPDATA/.kelvo/**",
    "$APPDATA/DiduRaziv/**",
    "$APPDATA/TavoWiki/**",
    "$LOCALDATA/.kelvo/**",
    "$LOCALDATA/DiduRaziv/**",
    "$LOCALDATA/TavoWiki/**",
    "$TEMP/**",
    "$DESKTOP/**",
    "$DOCUMENT/**",
    "$DOWNLOAD/**",
    "$PICTURE/**",
};

std::string_view folder_of(std::string_view variable, const BaseFolders& f) {
  if (variable == "$HOME") return f.home;
  if (variable == "$APPDATA") return f.app_data;
  if (variable == "$LOCALDATA") return f.local_data;
  if (variable == "$TEMP") return f.temp;
  if (variable == "$DESKTOP") return f.desktop;
  if (variable == "$DOCUMENT") return f.document;
  if (variable == "$DOWNLOAD") return f.download;
  if (variable == "$PICTURE") return f.picture;
  return {};
}

// weakly_canonical resolves the part that exists and keeps the rest, so a folder not yet created
// still gets an entry.
fs::path resolve_folder(const fs::path& folder) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(folder, ec);
  if (ec) resolved = folder.lexically_normal();
  // "/tmp/" and "/tmp" are one folder.
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

// Strictly below `folder`: "**" names files at any depth, never the folder.
bool below(const fs::path& path, const fs::path& folder) {
  // Whole components are compared, not characters, so /a/bc does not count as below /a/b.
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the trailing "" of "/a/b/"
    if (p == path.end() || *p != *f) return false;
  }
  return p != path.end() && !p->empty();
}

}  // namespace

std::span<const std::string_view> asset_scope_patterns() { return kPatterns; }

AssetScope::AssetScope(const BaseFolders& folders) {
  fs::path home = folders.home.empty() ? fs::path() : resolve_folder(folders.home);
  for (std::string_view pattern : kPatterns) {
    auto slash = pattern.find('/');
    std::string_view variable = pattern.substr(0, slash);
    std::string_view base = folder_of(variable, folders);
    // A missing base drops the pattern, and so does a relative one, which would otherwise depend
    // on the current directory.
    if (base.empty() || !fs::path(base).is_absolute()) continue;
    // "/**" leaves nothing; "/.kelvo/**" leaves ".kelvo".
    std::string_view middle = pattern.substr(slash + 1);
    middle.remove_suffix(std::string_view("**").size());
    if (middle.ends_with('/')) middle.remove_suffix(1);
    fs::path folder = resolve_folder(middle.empty() ? fs::path(base) : fs::path(base) / middle);
    // A user folder the system maps onto the profile folder itself (or onto
    // "/") would open everything below it; such an entry names no folder.
    if (folder == folder.root_path() || (variable != "$HOME" && folder == home)) continue;
    folders_.push_back(std::move(folder));
  }
}

bool AssetScope::inside(const fs::path& resolved) const {
  for (const fs::path& folder : folders_) {
    if (below(resolved, folder)) return true;
  }
  return false;
}

AssetVerdict AssetScope::check(std::string_view path) const {
  fs::path requested(path);
  if (!requested.is_absolute() || path.find('\0') != std::string_view::npos) return {};
  std::error_code ec;
  // canonical fails when the file does not exist, so a missing file takes the error branch.
  fs::path resolved = fs::canonical(requested, ec);
  if (ec) {
    // Whether a file outside the scope exists is not the page's to learn.
    if (inside(requested.lexically_normal())) return {AssetDecision::kNotFound, {}};
    return {};
  }
  if (!inside(resolved)) return {};
  if (!fs::is_regular_file(resolved, ec)) return {};
  return {AssetDecision::kServe, resolved.string()};
}

// On success the caller owns the descriptor and must close it; on failure fd is -1.
OpenedFile open_regular_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  struct stat st;
  // Type and size are read from the open descriptor, so they describe the file actually opened
  // even if the path changes meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {};
  }
  return {fd, static_cast<std::int64_t>(st.st_size)};
}

std::string asset_refusal_log_text(std::string_view path) {
  return fmt::format("asset protocol not configured to allow the path: {}", path);
}

}  // namespace wiki::shell
