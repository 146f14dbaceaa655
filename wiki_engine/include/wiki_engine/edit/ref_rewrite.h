// Rewriting references when their target changes: block references to a
// block id, and links and embeds to a page. The pages to visit come from
// the refs table; each is rewritten under its page lock, written only when
// something was replaced, and re-indexed. Only the references the index
// reads from a page are rewritten, in code as anywhere else, so that none
// the index counts is left pointing at the old target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// A new target must be a plain link text: not blank, and without "[",
// "]", "((", "))", CR or LF, which would break the reference it is written
// into. Refused with "invalid reference target: {}".
WikiResult<void> check_ref_target(std::string_view target);

// The link text a page is named by: "\" turned into "/", every trailing
// ".md" removed.
std::string page_link_target(std::string_view page_id);

struct TextRewrite {
  std::string text;
  uint64_t count = 0;  // references replaced
};

// Every reference "((from))" becomes "((to))", and every link or embed
// ending "#^from]]" ends "#^to]]".
TextRewrite rewrite_block_refs_in_text(std::string_view text, std::string_view from,
                                       std::string_view to);

// Every [[link]] or ![[embed]] whose page part (before the
// first "#", trimmed) is one of `forms`, with or without trailing ".md"
// endings, is written again as [[target]] with the same "!" and fragment.
TextRewrite rewrite_page_links_in_text(std::string_view text, const std::vector<std::string>& forms,
                                       std::string_view target);

// Rewrites the block references of the whole wiki; the number replaced.
WikiResult<uint64_t> rewrite_block_refs(const WikiIndex& index, std::string_view from,
                                        std::string_view to);

// Rewrites the links of the whole wiki that name the page `from` so that
// they name `to`; the number rewritten.
WikiResult<uint64_t> rewrite_page_links(const WikiIndex& index, std::string_view from,
                                        std::string_view to);

}  // namespace wiki
