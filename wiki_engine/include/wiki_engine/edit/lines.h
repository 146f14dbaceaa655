// The checks and diffs around a rewrite of a page's text, over the line
// model of util/lines.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/wiki_error.h"

namespace wiki {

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

}  // namespace wiki
