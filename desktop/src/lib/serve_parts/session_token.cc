/*
 * Draws 16 random bytes from the kernel and returns them as 32 lowercase hex digits, or an error
 * text if the draw fails.
 */
#include "desktop/serve_parts/session_token.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace wiki {

Result<std::string, std::string> draw_session_token() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    // May fill only part of the buffer or be interrupted by a signal, so the loop asks for the
    // rest.
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(std::string("failed to draw a session token: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first: 0xa7 becomes "a7".
    token += kHex[b >> 4];
    token += kHex[b & 0xf];
  }
  return token;
}

}  // namespace wiki
