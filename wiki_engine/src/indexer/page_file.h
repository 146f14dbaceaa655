// Reading one page file for indexing: its bytes, their content hash and
// the file's modification time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/wiki_error.h"

namespace wiki {

struct PageFile {
  std::string bytes;
  std::string content_hash;
  int64_t mtime_ns = 0;  // 0 when unknown or before the epoch
};

// True when the extension is "md" in any ASCII letter case; ".md" alone
// has no extension.
bool is_markdown_path(const std::filesystem::path& path);
bool is_markdown_name(std::string_view file_name);

// True when an error number says the file is gone.
bool is_not_found(int error_number);

// The file's bytes, hash and time; none when the file does not exist, Io for
// any other failure (a folder named "x.md" included).
WikiResult<std::optional<PageFile>> read_page_file(const std::filesystem::path& path);

}  // namespace wiki
