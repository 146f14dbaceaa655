// A page's lines as an edit rewrites them. Each line keeps the "\r" of its
// "\r\n" end, so that the lines an edit leaves alone are joined back byte
// for byte; the lines it writes take the page's own line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wiki {

struct PageLines {
  // Split at "\n"; a line that ended with "\r\n" keeps its "\r".
  std::vector<std::string> lines;
  // "\r" on a page whose first line ends with "\r\n", else empty: what each
  // line the edit writes ends with before its "\n".
  std::string cr;
  bool final_line_feed = false;

  // `body` as a line of this page.
  std::string line(std::string_view body) const { return std::string(body) + cr; }

  // The lines joined again; the last one ends with a line feed when the
  // text read did.
  std::string join() const;
};

// "\r" when the first line of `text` ends with "\r\n", else empty.
std::string_view line_end_cr(std::string_view text);

// `markdown` with "\r" before each of its line feeds when `cr` is "\r".
std::string with_line_ends(std::string_view markdown, std::string_view cr);

// On a page without a final line feed the last line is given the page's
// line end too, so that it matches the others when an edit puts a line
// after it; join takes it off whatever line ends up last.
PageLines split_page_lines(std::string_view text);

// `line` without the "\r" it kept of its line end.
std::string_view line_body(std::string_view line);

}  // namespace wiki
