#include "desktop/serve_parts/request_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wiki {
namespace {

constexpr char kToken[] = "0123456789abcdef0123456789abcdef";

std::string outcome(const std::optional<std::string>& refusal) { return refusal.value_or("pass"); }

TEST(RequestGuard, HostAndOriginMustNameThisServer) {
  RequestGuard guard(4173, kToken);
  using Header = std::optional<std::string_view>;
  struct Case {
    Header host;
    Header origin;
    std::string outcome;
  };
  const std::string bad_host = "forbidden: unexpected Host";
  const std::string bad_origin = "forbidden: unexpected Origin";
  const std::vector<Case> cases = {
      {"127.0.0.1:4173", std::nullopt, "pass"},
      {"localhost:4173", std::nullopt, "pass"},
      {"127.0.0.1:4173", "http://127.0.0.1:4173", "pass"},
      {"localhost:4173", "http://127.0.0.1:4173", "pass"},
      {"127.0.0.1:4173", "http://localhost:4173", "pass"},
      {std::nullopt, std::nullopt, bad_host},
      {"", std::nullopt, bad_host},
      {"127.0.0.1", std::nullopt, bad_host},
      {"127.0.0.1:4174", std::nullopt, bad_host},
      {"LOCALHOST:4173", std::nullopt, bad_host},
      {"evil.example:4173", std::nullopt, bad_host},
      {"127.0.0.1:4173.evil.example", std::nullopt, bad_host},
      {"[::1]:4173", std::nullopt, bad_host},
      {"127.0.0.1:4173", "http://evil.example", bad_origin},
      {"127.0.0.1:4173", "https://127.0.0.1:4173", bad_origin},
      {"127.0.0.1:4173", "http://127.0.0.1:4174", bad_origin},
      {"127.0.0.1:4173", "http://127.0.0.1:4173/", bad_origin},
      {"127.0.0.1:4173", "null", bad_origin},
      {"127.0.0.1:4173", "", bad_origin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(guard.check_site(c.host, c.origin)), c.outcome)
        << c.host.value_or("(none)") << " " << c.origin.value_or("(none)");
  }
}

TEST(RequestGuard, CommandRequestsNeedTheRunsToken) {
  RequestGuard guard(4173, kToken);
  const std::string refused = "forbidden: missing or wrong token";
  EXPECT_EQ(outcome(guard.check_token(kToken)), "pass");
  EXPECT_EQ(outcome(guard.check_token(std::nullopt)), refused);
  EXPECT_EQ(outcome(guard.check_token("")), refused);
  EXPECT_EQ(outcome(guard.check_token("0123456789abcdef0123456789abcdeF")), refused);
  EXPECT_EQ(outcome(guard.check_token("0123456789abcdef0123456789abcde")), refused);
  EXPECT_EQ(outcome(guard.check_token(std::string(kToken) + "0")), refused);
}

}  // namespace
}  // namespace wiki
