/*
 * Compares content_hash with the digest that the b3sum command prints for the same bytes, so that
 * command must be on the PATH for the comparison to pass. Inputs come from a fixed generator, so
 * each run hashes the same data. The bytes go to a file in a per-process directory that the
 * fixture makes and removes. A second test needs no tool: it feeds ContentHasher in pieces and
 * expects the one-shot result.
 */
#include "wiki_engine/util/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace wiki {
namespace {

// Deterministic bytes that are not periodic within a BLAKE3 chunk.
std::string test_bytes(size_t n) {
  std::string out(n, '\0');
  // The state must start non-zero: the shifts and xors turn zero into zero, and every byte would
  // then be the same.
  uint32_t x = 2463534242u;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x & 0xFF);
  }
  return out;
}

// The hash that the b3sum tool computes for `bytes`.
std::string b3sum_of(const std::string& bytes, const std::filesystem::path& file) {
  {
    // The inner scope closes the stream, which flushes it; b3sum would otherwise read a file that
    // may lack its last bytes.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string command = "b3sum --no-names '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string result;
  char buf[128];
  while (fgets(buf, sizeof buf, pipe)) result += buf;
  pclose(pipe);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

class ContentHashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::path(::testing::TempDir()) / ("hash_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ContentHashTest, MatchesB3sumAcrossChunkBoundaries) {
  // Empty, one byte, around the 1024-byte chunk size, and many chunks with
  // a partial last one.
  for (size_t n :
       {size_t{0}, size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{1048577}}) {
    const std::string bytes = test_bytes(n);
    const std::string expected = b3sum_of(bytes, dir_ / "input.bin");
    // A 32-byte digest prints as 64 hex digits. Any other length means the tool did not run
    // properly, and stopping here shows its output instead of a misleading hash mismatch.
    ASSERT_EQ(expected.size(), 64u) << "b3sum output: " << expected;
    EXPECT_EQ(content_hash(bytes), expected) << n << " bytes";
  }
}

TEST_F(ContentHashTest, StreamingEqualsOneShot) {
  const std::string bytes = test_bytes(70000);
  ContentHasher hasher;
  // Pieces of 777 bytes do not line up with 1024-byte chunks, so updates straddle their
  // boundaries. The last piece starts at 69930 and substr shortens it to 70 bytes.
  for (size_t pos = 0; pos < bytes.size(); pos += 777) hasher.update(bytes.substr(pos, 777));
  EXPECT_EQ(hasher.hex_digest(), content_hash(bytes));
  EXPECT_EQ(content_hash(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

}  // namespace
}  // namespace wiki
