/*
 * Computes BLAKE3 digests as lower-case hex text, either over several update calls on one
 * ContentHasher or in a single call through content_hash.
 */
#include "wiki_engine/util/hash.h"

#include <blake3.h>

#include <cstdint>

namespace wiki {

struct ContentHasher::State {
  blake3_hasher hasher;
};

ContentHasher::ContentHasher() : state_(std::make_unique<State>()) {
  blake3_hasher_init(&state_->hasher);
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::update(std::string_view bytes) {
  blake3_hasher_update(&state_->hasher, bytes.data(), bytes.size());
}

// Finalizing leaves the hasher state as it is, so more bytes may follow and a later digest covers
// everything fed so far.
std::string ContentHasher::hex_digest() const {
  uint8_t out[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&state_->hasher, out, BLAKE3_OUT_LEN);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * BLAKE3_OUT_LEN);
  // High nibble first: 0x3a becomes "3a".
  for (uint8_t b : out) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

std::string content_hash(std::string_view bytes) {
  ContentHasher hasher;
  hasher.update(bytes);
  return hasher.hex_digest();
}

}  // namespace wiki
