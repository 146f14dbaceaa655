#include "desktop/serve_parts/request_guard.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace wiki {
namespace {

// Compares without stopping at the first difference, so the time taken
// tells nothing about how much of a guess was right.
bool same_secret(std::string_view given, std::string_view secret) {
  if (given.size() != secret.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < secret.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return diff == 0;
}

}  // namespace

std::optional<Refusal> check_body_length(const std::vector<std::string>& values) {
  if (values.empty()) return std::nullopt;
  const std::string_view value = values.front();
  // Digits only: no sign, no list, nothing a lenient parser would read as
  // a number of its own choosing.
  const bool digits = !value.empty() && std::all_of(value.begin(), value.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
  if (values.size() > 1 || !digits) return Refusal{400, "bad request: invalid Content-Length"};
  // A number too large for a size is as much too large as any over the cap.
  std::size_t length = 0;
  const std::errc error = std::from_chars(value.data(), value.data() + value.size(), length).ec;
  if (error != std::errc() || length > kMaxBodyBytes) return Refusal{413, "request body too large"};
  return std::nullopt;
}

RequestGuard::RequestGuard(uint16_t port, std::string token)
    : host_ip_(fmt::format("127.0.0.1:{}", port)),
      host_name_(fmt::format("localhost:{}", port)),
      token_(std::move(token)) {}

std::optional<std::string> RequestGuard::check_site(std::optional<std::string_view> host,
                                                    std::optional<std::string_view> origin) const {
  if (!host || (*host != host_ip_ && *host != host_name_)) return "forbidden: unexpected Host";
  if (origin && *origin != "http://" + host_ip_ && *origin != "http://" + host_name_)
    return "forbidden: unexpected Origin";
  return std::nullopt;
}

std::optional<std::string> RequestGuard::check_token(std::optional<std::string_view> token) const {
  if (!token || !same_secret(*token, token_)) return "forbidden: missing or wrong token";
  return std::nullopt;
}

}  // namespace wiki
