// An HTTP reply body as text: decoded by the charset its Content-Type names
// (labels as browsers read them), UTF-8 when it names none or one that is
// not known here; a byte-order mark overrides the header and is dropped.
// Byte sequences invalid in the encoding become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace wiki {

std::string http_body_text(std::string_view body, std::string_view content_type);

}  // namespace wiki
