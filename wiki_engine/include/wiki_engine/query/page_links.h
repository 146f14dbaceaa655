// Which pages refer to a page or to a block, as the refs table records it:
// the spellings a link can name a page by, the pages that hold such links,
// and how many references point at a page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The texts a link target can name `page_id` by, distinct and in byte
// order: the id with "/" separators and no leading or trailing "/", that
// without its trailing ".md" endings, and the file stem. "concepts/Foo.md"
// gives Foo, concepts/Foo and concepts/Foo.md.
std::vector<std::string> page_link_forms(std::string_view page_id);

// The pages holding a reference whose target is `block_id` or ends in "#"
// and `block_id`, in byte order.
WikiResult<std::vector<std::string>> pages_referring_to_block(Connection& conn,
                                                              std::string_view block_id);

// The pages holding a reference whose target is one of `forms`, or one of
// them followed by "#" and a fragment, letter case as given; in byte order.
WikiResult<std::vector<std::string>> pages_linking_to(Connection& conn,
                                                      const std::vector<std::string>& forms);

// The references of the whole index (the page's own included) whose
// target names `page_id` by one of its link forms, with or without a
// fragment.
WikiResult<uint64_t> count_inbound_refs(const WikiIndex& index, std::string_view page_id);

}  // namespace wiki
