// Argument checks shared by several commands. They change nothing and,
// but for the expected-hash guard, never touch the engine handle.
#pragma once

#include <string>
#include <string_view>

#include "wiki_engine/util/result.h"

namespace wiki {

// The page-path rule on the argument as given (not trimmed); the failure is
// the engine error's display text ("other: invalid page path: {}" or
// "other: page must be a markdown file: {}"). A page passes on in the form
// the index stores (canonical_page_id), so that every command names one
// page by one id however its separators were written.
Result<std::string, std::string> page_arg(std::string_view page);

// Accepts a wiki-relative path (the empty path included); otherwise
// "invalid {label}: {path}".
Result<void, std::string> validate_wiki_path_arg(std::string_view path, std::string_view label);

// The refusal text of a caller's path: "invalid {label}: {path}".
std::string invalid_path_arg_text(std::string_view label, std::string_view path);

}  // namespace wiki
