// The line model of page texts, the one every reader and edit of a page
// splits by.
//
// Lines of a text: split at each "\n"; a "\r" directly before it goes with
// it; a final "\n" ends the last line rather than starting an empty one; an
// empty text has no lines; a "\r" anywhere else stays in its line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wiki {

// The lines of `text`, as views into it.
std::vector<std::string_view> split_lines(std::string_view text);

// The lines of `text` as strings of their own, for callers that replace,
// insert and remove lines before joining them again.
std::vector<std::string> collect_owned_lines(std::string_view text);

// `lines` joined with "\n", plus a final "\n" when `final_line_feed` (pass
// whether the text read ended with one). "\r\n" line ends come back as "\n".
std::string join_lines(const std::vector<std::string>& lines, bool final_line_feed);

// The number of white-space characters (not bytes) that begin `line`.
size_t leading_whitespace_count(std::string_view line);

}  // namespace wiki
