/*
 * Splits a page into lines that can be edited and joins them again with their line ends. The first
 * line feed alone decides which style the page counts as.
 */
#include "page_lines.h"

namespace wiki {

std::string_view line_end_cr(std::string_view text) {
  const size_t first_lf = text.find('\n');
  const bool crlf =
      first_lf != std::string_view::npos && first_lf > 0 && text[first_lf - 1] == '\r';
  return crlf ? "\r" : "";
}

PageLines split_page_lines(std::string_view text) {
  PageLines out;
  out.cr = line_end_cr(text);
  out.final_line_feed = !text.empty() && text.back() == '\n';
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    out.lines.emplace_back(text.substr(0, lf));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  // Gives the last line the "\r" that the others end with, so lines can change places; join()
  // takes it off again. "a\r\nb" is held as "a\r" and "b\r".
  if (!out.final_line_feed && !out.lines.empty()) out.lines.back() += out.cr;
  return out;
}

std::string with_line_ends(std::string_view markdown, std::string_view cr) {
  if (cr.empty()) return std::string(markdown);
  std::string out;
  out.reserve(markdown.size() + markdown.size() / 16);
  for (char c : markdown) {
    // Expects bare line feeds: an existing "\r\n" would become "\r\r\n".
    if (c == '\n') out += cr;
    out += c;
  }
  return out;
}

std::string PageLines::join() const {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  if (final_line_feed) {
    if (!out.empty()) out += '\n';
  } else if (!cr.empty() && out.ends_with(cr)) {
    out.resize(out.size() - cr.size());
  }
  return out;
}

std::string_view line_body(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace wiki
