// Page links whose name several pages carry as their title, so the reader
// cannot tell which page is meant. Nothing here writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/records/health.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The title a link target names: the part before the first "#", without
// trailing ".md" (case-sensitive, repeated), after the last "/", with ASCII
// letters lower-cased. "notes/ALPHA.md#Intro" names "alpha"; "Alpha.MD"
// names "alpha.md".
std::string link_title_key(std::string_view target);

// Every page link, with or without a heading and resolved or not, whose
// key equals a title (ASCII letters folded, nothing else) that two or more
// pages carry, in order of its block's page and line; the candidates are
// the ids of those pages. Embeds and block references are not page links.
// The links are not read when no title is shared. An unreadable page row
// is left out of the titles; any failure in reading the links fails the
// call.
WikiResult<std::vector<AmbiguousLink>> find_ambiguous_links(const WikiIndex& index);

}  // namespace wiki
