// The shell's three schemes and the reading of their addresses. Every page
// of the application lives under app://localhost; page script reaches the
// commands under ipc://localhost/<command> and local files under
// asset://localhost/<percent-encoded absolute path>.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wiki::shell {

inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kAssetScheme = "asset";
inline constexpr std::string_view kAppOrigin = "app://localhost";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";
inline constexpr std::string_view kAssetOrigin = "asset://localhost";
inline constexpr std::string_view kStartPage = "app://localhost/index.html";

// scheme://authority/path?query#fragment, with the scheme lower-cased and the
// path still percent-encoded; query and fragment dropped.
struct SchemeUri {
  std::string scheme;
  std::string authority;
  std::string path;
};

std::optional<SchemeUri> parse_scheme_uri(std::string_view uri);

// Gives nothing for a malformed escape or an escaped NUL.
std::optional<std::string> percent_decode(std::string_view text);

// True for addresses of the application's own pages: scheme app, authority
// exactly "localhost" (no port, no user).
bool is_app_origin_uri(std::string_view uri);

// The command named by ipc://localhost/<command>.
std::optional<std::string> ipc_command_from_uri(std::string_view uri);

// The absolute local path named by asset://localhost/<path>.
std::optional<std::string> asset_path_from_uri(std::string_view uri);

// The embedded file named by app://localhost/<path>; "/" is index.html.
std::optional<std::string> app_asset_path_from_uri(std::string_view uri);

// Addresses that leave the application for the system's handler when a page
// navigates to them: http, https and mailto.
bool opens_in_system_browser(std::string_view uri);

}  // namespace wiki::shell
