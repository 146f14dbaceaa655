/*
 * Decides from an Accept-Encoding header whether brotli may be sent, and picks the Cache-Control
 * value for a path. The header is cut at commas, each element at semicolons, and the q weight
 * found there is checked digit by digit. The pieces are views into the header text, so they must
 * not outlive it.
 */
#include "desktop/serve_parts/asset_encoding.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace wiki {
namespace {

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A weight ("q=0.5"): nothing when malformed, else whether it is above 0.
std::optional<bool> nonzero_weight(std::string_view value) {
  // The longest form is one digit, a dot and three decimals, as in "0.125".
  if (value.empty() || value.size() > 5) return std::nullopt;
  if (value[0] != '0' && value[0] != '1') return std::nullopt;
  if (value.size() > 1 && value[1] != '.') return std::nullopt;
  bool nonzero = value[0] == '1';
  // The min keeps substr in range for a lone "0" or "1".
  for (char c : value.substr(std::min<std::size_t>(2, value.size()))) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (value[0] == '1' && c != '0') return std::nullopt;  // above 1
    // "0.050" turns true at the 5, while "0.000" stays false.
    nonzero = nonzero || c != '0';
  }
  return nonzero;
}

struct Coding {
  std::string_view name;
  std::optional<bool> accepted;  // nothing when its weight is malformed
};

Coding parse_coding(std::string_view element) {
  const std::size_t semicolon = element.find(';');
  // Without a q parameter the coding counts as accepted. If q is repeated, the last one decides.
  Coding coding{trim(element.substr(0, semicolon)), true};
  std::string_view params =
      semicolon == std::string_view::npos ? std::string_view() : element.substr(semicolon + 1);
  while (!params.empty()) {
    const std::size_t next = params.find(';');
    std::string_view param = trim(params.substr(0, next));
    params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
    const std::size_t eq = param.find('=');
    if (eq == std::string_view::npos || !same_name(trim(param.substr(0, eq)), "q")) continue;
    coding.accepted = nonzero_weight(trim(param.substr(eq + 1)));
  }
  return coding;
}

}  // namespace

bool accepts_brotli(std::string_view accept_encoding) {
  std::optional<bool> named;
  std::optional<bool> any;
  while (!accept_encoding.empty()) {
    const std::size_t comma = accept_encoding.find(',');
    const Coding coding = parse_coding(accept_encoding.substr(0, comma));
    accept_encoding =
        comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
    // An element with a malformed weight is ignored, as if it were not in the header.
    if (!coding.accepted) continue;
    if (same_name(coding.name, "br")) named = coding.accepted;
    if (coding.name == "*") any = coding.accepted;
  }
  // A named br outranks the wildcard wherever it stands: "br;q=0, *" gives false, "gzip, *;q=0.1"
  // gives true, and an empty header gives false.
  return named.value_or(any.value_or(false));
}

std::string_view asset_cache_control(std::string_view path) {
  // The path is matched without a leading slash. The max-age is 365 days in seconds.
  if (path.starts_with("assets/")) return "public, max-age=31536000, immutable";
  return "no-cache";
}

}  // namespace wiki
