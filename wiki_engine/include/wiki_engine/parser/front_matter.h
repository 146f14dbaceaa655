// The front matter block of a page file: YAML between a first line "---"
// and the next line "---", read into a JSON value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "wiki_engine/json/value.h"

namespace wiki {

struct FrontMatter {
  JsonValue value;          // null when absent or unreadable
  std::string_view body;    // the text after the closing line; all of it without front matter
  uint32_t line_count = 0;  // lines taken by the block, both fences included
};

// Splits `text` (byte-order mark already removed) into front matter and body.
FrontMatter split_front_matter(std::string_view text);

// The JSON value of a YAML text with YAML 1.2 core-schema scalars; none when
// the YAML is invalid, holds more than one document, or has anything JSON
// cannot hold (complex or duplicate keys, unknown tags, infinite numbers).
std::optional<JsonValue> yaml_to_json(std::string_view yaml);

}  // namespace wiki
