// Content hashes: BLAKE3 of the bytes, written as 64 lower-case hex digits.
// Pages and imported sources are compared by this text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace wiki {

std::string content_hash(std::string_view bytes);

// Hashes input that arrives in pieces (a file read in chunks); the result
// equals content_hash of the concatenated pieces.
class ContentHasher {
 public:
  ContentHasher();
  ~ContentHasher();
  ContentHasher(const ContentHasher&) = delete;
  ContentHasher& operator=(const ContentHasher&) = delete;

  void update(std::string_view bytes);
  // The hash of everything given so far; more input may follow.
  std::string hex_digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace wiki
