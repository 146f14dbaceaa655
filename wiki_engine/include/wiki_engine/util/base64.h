// Base64 of the standard alphabet (RFC 4648: "+" and "/", "=" padding, no
// line breaks): encoding for the data URLs of images, decoding for e-mail
// parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wiki {

std::string base64_encode(std::string_view bytes);

// Canonical padding only: the length a multiple of four, "=" only as the
// last one or two characters, and the bits the padding leaves unused all
// zero. Anything else is refused.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace wiki
