/*
 * Escapes text for LIKE in one pass, byte by byte: "100%_done" becomes "100\%\_done".
 */
#include "sqlite/like_pattern.h"

namespace wiki {

std::string escape_like(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace wiki
