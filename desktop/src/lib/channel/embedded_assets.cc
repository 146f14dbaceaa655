/*
 * Finds files built into the program by path and names the content type to send them with. The two
 * lookups are independent: one searches the asset table, the other goes by the path's ending alone
 * and so also answers for paths that have no asset.
 */
#include "desktop/channel/embedded_assets.h"

#include <algorithm>
#include <utility>

namespace wiki {

const EmbeddedAsset* find_embedded_asset(std::string_view path) {
  std::span<const EmbeddedAsset> assets = embedded_assets();
  // The binary search needs embedded_assets() sorted by path in byte order; in an unsorted table
  // it could miss assets that are there.
  auto it = std::lower_bound(assets.begin(), assets.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  if (it == assets.end() || it->path != path) return nullptr;
  return &*it;
}

std::string_view asset_content_type(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // Each suffix includes its dot, so "app.mjs" does not match ".js". The comparison is
  // case-sensitive: "A.PNG" gets the default type.
  for (const auto& [ext, type] : kTypes) {
    if (path.ends_with(ext)) return type;
  }
  return "application/octet-stream";
}

}  // namespace wiki
