// The one way a text is quoted inside messages and debug forms.
#pragma once

#include <string>
#include <string_view>

namespace wiki {

// `text` in double quotes, with quotation marks and backslashes escaped and
// control characters written as \t, \n, \r, \0 or \u{hex}, so that a quoted
// text never breaks the line it is shown on. Other bytes are kept as they are.
std::string quote_debug(std::string_view text);

}  // namespace wiki
