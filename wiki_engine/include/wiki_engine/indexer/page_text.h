// Reading a page file for a command. A file deleted outside the application
// takes its page out of the index as soon as a command finds it gone, as
// the next sync would, so that the page is no longer offered.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The text of `file`, a page file below the root; when it is gone, its page
// leaves the index and the read fails with `Io` ("No such file or
// directory").
WikiResult<std::string> read_page_text(const WikiIndex& index, const std::filesystem::path& file);

// The page file's text as it is on disk; the index is not asked. `page_id`
// must have passed the page-path rule.
WikiResult<std::string> read_page_file(const WikiIndex& index, std::string_view page_id);

}  // namespace wiki
