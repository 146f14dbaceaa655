// Page: one indexed Markdown file (a row of `pages`). Ref: one reference
// found in a block's text (a row of `refs`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wiki_engine/json/value.h"
#include "wiki_engine/records/enums.h"

namespace wiki {

struct Page {
  std::string id;  // page id: path below the root with "/" separators
  std::string title;
  std::optional<PageKind> kind;
  JsonValue frontmatter;  // null when the page has none
  int64_t mtime_ns = 0;
  uint64_t size_bytes = 0;
  std::string content_hash;  // BLAKE3 of the file's bytes, 64 lower-case hex
  bool has_unanchored_blocks = false;
  std::optional<std::string> parse_error;
  int64_t indexed_at = 0;
};

struct Ref {
  std::string src_block;
  std::string target;  // normalised at indexing time
  RefKind kind = RefKind::BlockRef;
  std::string raw_text;
  uint32_t src_offset = 0;
  bool resolved = false;
};

}  // namespace wiki
