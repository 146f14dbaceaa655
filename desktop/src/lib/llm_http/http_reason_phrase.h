// The standard reason phrase of an HTTP status code.
#pragma once

#include <string_view>

namespace wiki {

// "<unknown status code>" for a number that has none.
std::string_view http_reason_phrase(long status);

}  // namespace wiki
