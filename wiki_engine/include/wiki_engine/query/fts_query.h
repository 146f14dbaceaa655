// Turning a person's words into full-text queries. Inside double quotes
// FTS5 reads only terms, so quoted words never act as operators (AND, OR,
// NOT, NEAR, "*", "(", ":") and never make a syntax error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wiki {

// `text` as one phrase: inner double quotes doubled, the whole wrapped in
// double quotes.
std::string fts_phrase(std::string_view text);

// Each white-space separated piece of `words` as its own phrase, joined by
// spaces, so a block matches when it holds every piece; none when `words`
// is blank.
std::optional<std::string> fts_terms(std::string_view words);

}  // namespace wiki
