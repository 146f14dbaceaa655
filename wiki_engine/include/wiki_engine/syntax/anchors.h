// Block ids ("b-" and 8 ASCII letters or digits) and anchors (" ^b-xxxxxxxx"
// at the end of a block's last line), which make a block's id stable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace re2 {
class RE2;
}

namespace wiki {

// The single definition of the id shape, substituted into other patterns.
inline constexpr std::string_view kBlockIdPattern = "b-[A-Za-z0-9]{8}";

// `(?:^|\s+)\^(b-[A-Za-z0-9]{8})\s*$` with \s meaning Unicode white space;
// compiled once, shared by all threads.
const re2::RE2& anchor_regex();

// A fresh random block id, from the calling thread's generator. It never
// begins "b-0" or "b-1", the leads of the ids the index makes itself.
std::string new_block_id();

// `length` characters drawn uniformly (no modulo bias) from `alphabet`,
// which must not be empty.
std::string random_alnum(size_t length, std::string_view alphabet);

// The text with its trailing anchor removed (and the white space around it)
// and the anchor's id; the text unchanged and no id when there is none.
std::pair<std::string, std::optional<std::string>> split_block_anchor(std::string_view text);

// The id of the anchor that ends `line`, if any.
std::optional<std::string> extract_anchor_id(std::string_view line);

// True when `text` ends with a white-space-separated anchor or is one.
bool ends_with_anchor(std::string_view text);

}  // namespace wiki
