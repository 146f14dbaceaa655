// Page ids as every command hands them to the engine, and the one folder no
// command may name. Pure string functions over the path rules of paths.h.
#pragma once

#include <string>
#include <string_view>

namespace wiki {

// The page id a wiki-relative path names, in the form the index stores:
// its parts joined by "/" ("pages\a.md" and "./pages//a.md" both give
// "pages/a.md"). Any other text comes back as it is, for its check to refuse.
std::string canonical_page_id(std::string_view path);

// True when a part of the wiki-relative `path` is the index folder's name:
// nothing outside the engine's own store reads or writes there.
bool names_index_folder(std::string_view path);

}  // namespace wiki
