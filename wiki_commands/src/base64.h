// Standard Base64 (the "+" and "/" alphabet, "=" padding, no line breaks),
// for the data URLs of images.
#pragma once

#include <string>
#include <string_view>

namespace wiki {

std::string base64_encode(std::string_view bytes);

}  // namespace wiki
