// Base64 of the standard alphabet (RFC 4648) with canonical padding: the
// length a multiple of four, "=" only as the last one or two characters, and
// the bits the padding leaves unused all zero. Anything else is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wiki {

std::optional<std::string> decode_base64(std::string_view text);

}  // namespace wiki
