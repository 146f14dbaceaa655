// How a page's text refers to its attachments: the reference test of the
// listing and the deletion, and the rewrite of a renamed attachment's path.
// Both work on the raw text, links and prose alike; nothing is parsed.
#pragma once

#include <string>
#include <string_view>

namespace wiki {

// True when `page_text` contains `relative_path`, that path with every "\"
// read as "/", or `file_name`, each as a plain case-sensitive substring.
bool attachment_is_referenced(std::string_view page_text, std::string_view relative_path,
                              std::string_view file_name);

// `text` with every occurrence of `old_path` that stands at file-name
// boundaries on both sides replaced by `new_path`: "T.assets/a.png" is
// rewritten in "(T.assets/a.png)" and "pages/T.assets/a.png", not in
// "T.assets/a.png.bak" or "MyT.assets/a.png". A dot that ends a sentence
// after the path is no part of the name.
std::string rewrite_attachment_path(std::string_view text, std::string_view old_path,
                                    std::string_view new_path);

}  // namespace wiki
