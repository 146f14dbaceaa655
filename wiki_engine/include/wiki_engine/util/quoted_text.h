// Writing a text in double quotes with its special characters escaped: the
// one escaper behind JSON strings and the quoted texts of messages.
#pragma once

#include <string>
#include <string_view>

namespace wiki {

enum class QuoteStyle {
  // A JSON string: \" \\ \b \t \n \f \r, other control characters as
  // \u00XX; DEL and every other byte kept.
  kJson,
  // A text inside a message or a debug form: \" \\ \t \n \r \0, other
  // control characters and DEL as \u{hex}; every other byte kept.
  kDebug,
};

// Appends `text` to `out` in double quotes, escaped as `style` says.
void append_quoted(std::string_view text, QuoteStyle style, std::string& out);

}  // namespace wiki
