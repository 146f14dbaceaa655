// The line model every page edit works on, and the checks and diffs around
// a rewrite of a page's text.
//
// Lines of a text: split at each "\n"; a "\r" directly before it goes with
// it; a final "\n" ends the last line rather than starting an empty one; an
// empty text has no lines; a "\r" anywhere else stays in its line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/wiki_error.h"

namespace wiki {

// The lines of `text`, as views into it.
std::vector<std::string_view> split_lines(std::string_view text);

// The lines of `text` as strings of their own, for callers that replace,
// insert and remove lines before joining them again.
std::vector<std::string> collect_owned_lines(std::string_view text);

// `lines` joined with "\n", plus a final "\n" when `final_line_feed` (pass
// whether the text read ended with one). "\r\n" line ends come back as "\n".
std::string join_lines(const std::vector<std::string>& lines, bool final_line_feed);

// Empty for byte-equal texts; otherwise "--- before\n+++ after\n", then
// "-line\n" for each old line that no new line equals, then "+line\n" for
// each new line that no old line equals. Membership, not a sequence diff:
// moved lines and extra copies of a line that remains are not listed.
std::string line_diff(std::string_view old_text, std::string_view new_text);

// The optimistic guard against a concurrent change: fails unless the
// trimmed `expected` equals the content hash of `current_text` exactly. No
// hash, or a blank one, turns the guard off. `page_id` only names the page
// in the message.
WikiResult<void> check_expected_hash(std::string_view page_id, std::string_view current_text,
                                     std::optional<std::string_view> expected);

// "content hash mismatch for {page}: expected {expected}, current {current}".
std::string content_hash_mismatch_text(std::string_view page_id, std::string_view expected,
                                       std::string_view current);

// The number of white-space characters (not bytes) that begin `line`.
size_t leading_whitespace_count(std::string_view line);

}  // namespace wiki
