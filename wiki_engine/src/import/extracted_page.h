// The text of the page that holds an extracted document: a head naming the
// source, the raw copy, the method and the format, then the Markdown, in
// which parts that look like JSON are fenced as json so that the page
// dialect does not read them as blocks, properties or links.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wiki {

std::string render_extracted_page(std::string_view source_name, std::string_view raw_file_name,
                                  std::string_view method, std::string_view format,
                                  std::string_view markdown);

// Whether a run of lines reads as JSON: an opening bracket first, a quoted
// key somewhere, only structural lines, and no heading, table row or
// property among them.
bool looks_like_json(const std::vector<std::string>& lines);

}  // namespace wiki
