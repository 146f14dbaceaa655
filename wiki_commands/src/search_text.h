// How the search commands turn a person's search text into what the engine
// is asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wiki {

// The trimmed text as one quoted FTS5 phrase; none when it is blank.
std::optional<std::string> to_fts_phrase(std::string_view text);

// The longest run of word characters, counted in characters; the first of
// equally long ones; none when the text holds no word.
std::optional<std::string> longest_search_word(std::string_view text);

}  // namespace wiki
