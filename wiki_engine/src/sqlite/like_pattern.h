// LIKE patterns built from outside text, so that the text's own "%", "_"
// and "\" match only themselves: a page named "100%_done" matches no other
// page. Every statement that binds such a pattern writes ESCAPE '\' after
// the LIKE. ASCII letter case is still ignored, as LIKE does.
#pragma once

#include <string>
#include <string_view>

namespace wiki {

// `text` with a backslash before each "%", "_" and "\".
std::string escape_like(std::string_view text);

}  // namespace wiki
