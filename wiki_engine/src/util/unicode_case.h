// Full Unicode lower-casing of UTF-8 text, as used where names are compared
// without regard to case (file extensions, mail header names).
#pragma once

#include <string>
#include <string_view>

namespace wiki {

// `text` with the full lower-case mapping applied; invalid UTF-8 bytes
// become U+FFFD first.
std::string lowercase_unicode(std::string_view text);

// Byte-wise equality with ASCII letters compared without case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace wiki
