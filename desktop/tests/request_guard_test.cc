/*
 * Checks which requests a guard built for port 4173 and one token lets through, and the exact text
 * of each refusal. The site and token checks answer an optional text and the body length check an
 * optional status with text; in all of them an empty optional means the request may go on. Each
 * test turns that answer into one string, with "pass" for no refusal, and compares it with the
 * string expected for the input.
 */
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
  // Absent and empty headers are separate cases: a request without an Origin passes, one with an
  // empty Origin is refused. Host is refused both ways.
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
  // The near misses: the last letter in upper case, one character short, and one too many.
  EXPECT_EQ(outcome(guard.check_token("0123456789abcdef0123456789abcdeF")), refused);
  EXPECT_EQ(outcome(guard.check_token("0123456789abcdef0123456789abcde")), refused);
  EXPECT_EQ(outcome(guard.check_token(std::string(kToken) + "0")), refused);
}

// A length is read only when it is one plain decimal number; anything else
// leaves the end of the body unknown.
TEST(RequestGuard, BodyLengthMustBeOnePlainNumberWithinTheCap) {
  // One entry for each length given, so an empty list is a request that states none.
  struct Case {
    std::vector<std::string> values;
    std::string outcome;
  };
  const std::string invalid = "400 bad request: invalid Content-Length";
  const std::string too_large = "413 request body too large";
  // Digits alone are judged by size, so 18446744073709551616, which is 2 to the 64th and would
  // wrap to 0 in 64 bits, is too large and not invalid. Leading zeros are allowed. Two values are
  // refused even when they are equal.
  const std::vector<Case> cases = {
      {{}, "pass"},
      {{"0"}, "pass"},
      {{"00017"}, "pass"},
      {{std::to_string(kMaxBodyBytes)}, "pass"},
      {{std::to_string(kMaxBodyBytes + 1)}, too_large},
      {{"18446744073709551616"}, too_large},
      {{"99999999999999999999999999"}, too_large},
      {{"-1"}, invalid},
      {{"+5"}, invalid},
      {{""}, invalid},
      {{"1, 2"}, invalid},
      {{"0x10"}, invalid},
      {{"12 "}, invalid},
      {{"2", "2"}, invalid},
      {{"2", "3"}, invalid},
  };
  for (const Case& c : cases) {
    const std::optional<Refusal> refusal = check_body_length(c.values);
    const std::string got =
        refusal ? std::to_string(refusal->status) + " " + refusal->text : std::string("pass");
    std::string shown;
    // The brackets keep an empty value or a trailing space visible in a failure message.
    for (const std::string& v : c.values) shown += "[" + v + "]";
    EXPECT_EQ(got, c.outcome) << shown;
  }
}

}  // namespace
}  // namespace wiki
