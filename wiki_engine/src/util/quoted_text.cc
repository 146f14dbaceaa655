/*
 * Appends text in double quotes, escaped for JSON or in a debug style. Each byte tries a short
 * escape first, then a hex escape if it is a control byte, and is otherwise copied. Bytes from
 * 0x80 up are copied, so the output is valid UTF-8 only if the input is.
 */
#include "wiki_engine/util/quoted_text.h"

namespace wiki {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The short escape of `c` in `style`, or null when it has none.
const char* short_escape(char c, QuoteStyle style) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\b':
      return style == QuoteStyle::kJson ? "\\b" : nullptr;
    case '\f':
      return style == QuoteStyle::kJson ? "\\f" : nullptr;
    case '\0':
      return style == QuoteStyle::kDebug ? "\\0" : nullptr;
    default:
      return nullptr;
  }
}

void append_hex_escape(unsigned char u, QuoteStyle style, std::string& out) {
  if (style == QuoteStyle::kJson) {
    out += "\\u00";
    out += kHex[u >> 4];
    out += kHex[u & 0xf];
    return;
  }
  out += "\\u{";
  if (u >= 0x10) out += kHex[u >> 4];
  out += kHex[u & 0xf];
  out += '}';
}

}  // namespace

void append_quoted(std::string_view text, QuoteStyle style, std::string& out) {
  out += '"';
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Must come before the range test, which would also catch tabs and line feeds.
    if (const char* escape = short_escape(c, style)) {
      out += escape;
    } else if (u < 0x20 || (u == 0x7f && style == QuoteStyle::kDebug)) {
      append_hex_escape(u, style, out);
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace wiki
