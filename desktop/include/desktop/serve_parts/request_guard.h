// Who may talk to `diduraziv serve`. Every request must name the server by
// its loopback address: Host exactly "127.0.0.1:<port>" or
// "localhost:<port>", and an Origin, when sent, exactly "http://" followed
// by one of those. That keeps other sites' pages out, also through DNS
// rebinding. Every command request must also carry the run's token in the
// header X-Diduraziv-Token; pages of the front end read it from the
// `token` query parameter of the printed URL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wiki {

inline constexpr std::string_view kTokenHeader = "X-Diduraziv-Token";

// The largest request body served; it bounds what one request can make the
// process hold.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;

// A request refused from its head alone, before any of its body is read.
struct Refusal {
  int status;
  std::string text;
};

// The refusal of a request whose Content-Length headers are `values` (none:
// the request declares no length): more than one, one that is not a plain
// decimal number, or a length over kMaxBodyBytes.
std::optional<Refusal> check_body_length(const std::vector<std::string>& values);

class RequestGuard {
 public:
  RequestGuard(uint16_t port, std::string token);

  // The refusal text, or none when the request may pass. Each header is
  // given only when the request carries it exactly once.
  std::optional<std::string> check_site(std::optional<std::string_view> host,
                                        std::optional<std::string_view> origin) const;
  std::optional<std::string> check_token(std::optional<std::string_view> token) const;

 private:
  std::string host_ip_;
  std::string host_name_;
  std::string token_;
};

}  // namespace wiki
