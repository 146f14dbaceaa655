// Which local files the asset scheme may hand to page script: regular files
// at any depth below one of the scope's folders, judged after links are
// resolved, so neither ".." nor a link leads out of a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wiki::shell {

// The folders the scope patterns are written over. `app_data` is the
// application's own folder inside the roaming application-data folder (named
// by the application identifier), not that folder itself. An empty entry
// stands for a folder the system does not have.
struct BaseFolders {
  std::string home;
  std::string app_data;
  std::string local_data;
  std::string temp;
  std::string desktop;
  std::string document;
  std::string download;
  std::string picture;
};

// The 13 patterns, in order ("$HOME/.kelvo/**", ...).
std::span<const std::string_view> asset_scope_patterns();

enum class AssetDecision { kServe, kForbidden, kNotFound };

struct AssetVerdict {
  AssetDecision decision = AssetDecision::kForbidden;
  // The resolved path, when served.
  std::string path;
};

class AssetScope {
 public:
  explicit AssetScope(const BaseFolders& folders);

  // `path` is absolute. A path outside every folder is forbidden whether or
  // not it exists; a missing path inside is not found; anything but a
  // regular file is forbidden.
  AssetVerdict check(std::string_view path) const;

  // The folders the patterns name, resolved.
  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  bool inside(const std::filesystem::path& resolved) const;

  std::vector<std::filesystem::path> folders_;
};

struct OpenedFile {
  int fd = -1;  // -1 when not opened
  std::int64_t size = 0;
};

// Opens a served path for reading without following a last-moment link;
// gives no descriptor unless it is still a regular file.
OpenedFile open_regular_file(const std::string& path);

// "asset protocol not configured to allow the path: {}"
std::string asset_refusal_log_text(std::string_view path);

}  // namespace wiki::shell
