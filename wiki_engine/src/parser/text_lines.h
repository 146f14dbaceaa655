// Splitting a text into lines for the parser's line-based rules.
#pragma once

#include <string_view>
#include <vector>

namespace wiki {

// Lines split at line feeds, a carriage return before each removed.
inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (;;) {
    size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) return lines;
    start = lf + 1;
  }
}

}  // namespace wiki
