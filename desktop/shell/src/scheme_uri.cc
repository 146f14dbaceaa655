/*
 * Splits the shell's own addresses into parts and turns them into command names, file paths and
 * page names. The ipc, asset and app readers share localhost_path(), which parses first and
 * decodes afterwards, so an escaped "/", "?" or "#" cannot move the borders between the parts.
 * Malformed input gives nullopt rather than a partial result.
 */
#include "desktop/shell/scheme_uri.h"

namespace wiki::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The decoded path of a localhost address of `scheme`, without its leading "/".
std::optional<std::string> localhost_path(std::string_view uri, std::string_view scheme) {
  auto parsed = parse_scheme_uri(uri);
  // The whole authority is compared, so "localhost:8080" and "user@localhost" both fail.
  if (!parsed || parsed->scheme != scheme || parsed->authority != "localhost") return std::nullopt;
  std::string_view path = parsed->path;
  // Takes off one slash only: "//home/u/a.png" keeps its second and stays absolute.
  if (path.starts_with('/')) path.remove_prefix(1);
  return percent_decode(path);
}

}  // namespace

std::optional<SchemeUri> parse_scheme_uri(std::string_view uri) {
  auto colon = uri.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  SchemeUri out;
  for (char c : uri.substr(0, colon)) {
    // A scheme must begin with a letter; digits, "+", "-" and "." count only after the first
    // character.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (!out.scheme.empty() && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return std::nullopt;
    out.scheme += ascii_lower(c);
  }
  std::string_view rest = uri.substr(colon + 3);
  // Query and fragment go before the search for "/", so a slash inside a query is not taken for
  // the start of the path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  auto slash = rest.find('/');
  out.authority = std::string(rest.substr(0, slash));
  if (slash != std::string_view::npos) out.path = std::string(rest.substr(slash));
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape cut off by the end of the text yields -1, so "%2" is refused like "%zz".
    int hi = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
    int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, the code of "/".
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // A NUL, written or escaped, would cut the path short at the system call.
  if (out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

bool is_app_origin_uri(std::string_view uri) {
  auto parsed = parse_scheme_uri(uri);
  return parsed && parsed->scheme == kAppScheme && parsed->authority == "localhost";
}

std::optional<std::string> ipc_command_from_uri(std::string_view uri) {
  auto command = localhost_path(uri, kIpcScheme);
  // Checked after decoding, so "a%2Fb" is refused just like "a/b".
  if (!command || command->empty() || command->find('/') != std::string::npos) return std::nullopt;
  return command;
}

std::optional<std::string> asset_path_from_uri(std::string_view uri) {
  auto path = localhost_path(uri, kAssetScheme);
  if (!path || path->empty()) return std::nullopt;
  // Both asset://localhost/%2Fhome%2Fx and asset://localhost/home/x name /home/x.
  if (!path->starts_with('/')) path->insert(path->begin(), '/');
  return path;
}

std::optional<std::string> app_asset_path_from_uri(std::string_view uri) {
  auto path = localhost_path(uri, kAppScheme);
  if (!path) return std::nullopt;
  if (path->empty()) return std::string("index.html");
  return path;
}

bool opens_in_system_browser(std::string_view uri) {
  auto parsed = parse_scheme_uri(uri);
  // An address with "://" is settled here and does not reach the mailto test.
  if (parsed) return parsed->scheme == "http" || parsed->scheme == "https";
  // mailto:user@host has no "//".
  std::string head;
  for (char c : uri.substr(0, 7)) head += ascii_lower(c);
  return head == "mailto:";
}

}  // namespace wiki::shell
