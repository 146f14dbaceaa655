// The wiki's own notations inside a block's text: references ([[links]],
// ![[embeds]], ((block refs)), #tags), `key:: value` properties, image-only
// paragraphs and $$ display formulas. Pure functions; none fails.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wiki_engine/records/enums.h"

namespace wiki {

// One reference found by scan_inline_refs; `offset` is a byte offset into
// the scanned text.
struct ScannedRef {
  RefKind kind = RefKind::PageLink;
  std::string raw_text;
  size_t offset = 0;
};

// The parts of a link text "page#fragment".
struct LinkTarget {
  std::optional<std::string> page;
  std::optional<std::string> anchor;   // fragment "^id", carets removed
  std::optional<std::string> heading;  // any other fragment
};

using Property = std::pair<std::string, std::string>;

// References of `text`, ordered by offset (stable for equal offsets).
std::vector<ScannedRef> scan_inline_refs(std::string_view text);

LinkTarget parse_link_target(std::string_view link_text);

// `name` without every trailing ".md" (case-sensitive, repeatedly).
std::string strip_md_suffixes(std::string_view name);

// Properties of every property line of `text`, in order.
std::vector<Property> parse_block_properties(std::string_view text);

// The properties of one line, or none when it is not a property line.
std::optional<std::vector<Property>> parse_property_line(std::string_view line);

// (caption, path) when `text` is a single image, Markdown or wiki form.
std::optional<std::pair<std::string, std::string>> parse_media_line(std::string_view text);

// The body of a display formula between "$$" marks, or none.
std::optional<std::string> extract_math_body(std::string_view text);

}  // namespace wiki
