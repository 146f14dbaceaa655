#include "wiki_engine/syntax/anchors.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include "syntax/pattern.h"

namespace wiki {
namespace {

constexpr std::string_view kIdAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The index names blocks of its own under ids beginning "b-0" and "b-1"
// (indexer/anchor_claims.h) and tells them from the ids files give by that
// lead alone, so a fresh anchor never begins with either digit.
constexpr std::string_view kFirstIdChar =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ23456789";

// Seeds straight from the kernel: std::random_device may prefer a CPU
// instruction over the operating system's source.
std::mt19937_64 seeded_generator() {
  uint32_t words[8];
  size_t filled = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(words);
  while (filled < sizeof(words)) {
    const ssize_t n = getrandom(bytes + filled, sizeof(words) - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::perror("getrandom");
      std::abort();
    }
    filled += static_cast<size_t>(n);
  }
  std::seed_seq seed(std::begin(words), std::end(words));
  return std::mt19937_64(seed);
}

std::mt19937_64& thread_generator() {
  thread_local std::mt19937_64 generator = seeded_generator();
  return generator;
}

// A uniform index below `n`: draws that fall in the short last stretch of
// the 64-bit range (2^64 mod n values) are drawn again.
uint64_t uniform_below(std::mt19937_64& generator, uint64_t n) {
  const uint64_t rejected = (std::numeric_limits<uint64_t>::max() - n + 1) % n;
  for (;;) {
    const uint64_t draw = generator();
    if (draw >= rejected) return draw % n;
  }
}

bool search_anchor(std::string_view text, re2::StringPiece groups[2]) {
  return anchor_regex().Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                              re2::RE2::UNANCHORED, groups, 2);
}

}  // namespace

const re2::RE2& anchor_regex() {
  static const re2::RE2* const re =
      compile_pattern("(?:^|\\s+)\\^(" + std::string(kBlockIdPattern) + ")\\s*$");
  return *re;
}

std::string random_alnum(size_t length, std::string_view alphabet) {
  if (alphabet.empty()) {
    std::fputs("random_alnum: empty alphabet\n", stderr);
    std::abort();
  }
  auto& generator = thread_generator();
  std::string out(length, '\0');
  for (char& c : out) c = alphabet[uniform_below(generator, alphabet.size())];
  return out;
}

std::string new_block_id() {
  return "b-" + random_alnum(1, kFirstIdChar) + random_alnum(7, kIdAlphabet);
}

std::pair<std::string, std::optional<std::string>> split_block_anchor(std::string_view text) {
  re2::StringPiece groups[2];
  if (!search_anchor(text, groups)) return {std::string(text), std::nullopt};
  // Leftmost-first: the match begins at the first character of the white
  // space run before the caret, so the whole run goes with the anchor.
  return {std::string(text.substr(0, offset_in(text, groups[0]))), std::string(groups[1])};
}

std::optional<std::string> extract_anchor_id(std::string_view line) {
  re2::StringPiece groups[2];
  if (!search_anchor(line, groups)) return std::nullopt;
  return std::string(groups[1]);
}

bool ends_with_anchor(std::string_view text) {
  // The leading space lets an anchor that opens the text count as separated.
  const std::string spaced = " " + std::string(text);
  re2::StringPiece groups[2];
  return search_anchor(spaced, groups);
}

}  // namespace wiki
