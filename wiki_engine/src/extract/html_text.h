// HTML to readable text by a fixed series of replacements, not a parser:
// line breaks where lines, paragraphs, divisions, list items and headings
// end, a dash for each list item, every tag dropped, six entities decoded.
#pragma once

#include <string>
#include <string_view>

namespace wiki {

std::string html_to_text(std::string_view html);

}  // namespace wiki
