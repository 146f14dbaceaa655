// Stepping through UTF-8 text a character at a time, as ICU decodes it.
#pragma once

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wiki {

// The character at text[*i], moving *i past it; negative for an invalid
// byte, which is then passed alone.
inline UChar32 next_char(std::string_view text, size_t* i) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  auto pos = static_cast<int32_t>(*i);
  UChar32 c;
  U8_NEXT(s, pos, static_cast<int32_t>(text.size()), c);
  *i = static_cast<size_t>(pos);
  return c;
}

}  // namespace wiki
