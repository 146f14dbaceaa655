// Texts that come from a language model are data, never markup. Before a
// plan writes them into a page they lose what the page dialect would read
// as structure (anchors, property lines), and names that would become link
// syntax or break a line are refused.
#pragma once

#include <string>
#include <string_view>

#include "wiki_engine/util/result.h"

namespace wiki {

// `text` without its property lines and with every anchor at a line's end
// removed, so a written block keeps only the ids and properties the plan
// itself gives it.
std::string model_text_as_data(std::string_view text);

// `text` on one line: every control character becomes a space. For texts
// written as property values.
std::string model_text_one_line(std::string_view text);

// Refuses a title or target holding a control character, "[[", "]]",
// "((", "))" or "|"; `what` names it in the message.
Result<void, std::string> check_model_name(std::string_view what, std::string_view text);

}  // namespace wiki
