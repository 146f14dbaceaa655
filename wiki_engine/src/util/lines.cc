/*
 * Splits text into lines at line feeds, joins lines again and counts the white space a line starts
 * with.
 */
#include "wiki_engine/util/lines.h"

#include <algorithm>

#include "wiki_engine/util/unicode.h"

namespace wiki {

// The views point into `text`, which must outlive them. A final line feed opens no further line:
// "a\n" gives one line, and empty text gives none.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(lf + 1);
      // A CR goes only when a line feed followed it: "a\r\nb\r" gives "a" and "b\r".
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> collect_owned_lines(std::string_view text) {
  const std::vector<std::string_view> views = split_lines(text);
  return std::vector<std::string>(views.begin(), views.end());
}

// With `final_line_feed` an empty list still gives "\n".
std::string join_lines(const std::vector<std::string>& lines, bool final_line_feed) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  if (final_line_feed) out += '\n';
  return out;
}

size_t leading_whitespace_count(std::string_view line) {
  // The trimmed view starts after the leading white space; that prefix is
  // valid UTF-8, so its characters are its non-continuation bytes.
  const std::string_view rest = trim_unicode(line);
  // A line of nothing but white space counts in full.
  const size_t prefix_bytes =
      rest.empty() ? line.size() : static_cast<size_t>(rest.data() - line.data());
  return static_cast<size_t>(std::count_if(line.begin(), line.begin() + prefix_bytes, [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace wiki
