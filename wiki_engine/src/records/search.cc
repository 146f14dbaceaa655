/*
 * Builds the newline-joined text of a page or a search hit, a page's frontmatter included as JSON
 * text.
 */
#include "wiki_engine/records/search.h"

#include "wiki_engine/json/codec.h"

namespace wiki {

std::string page_match_text(const Page& page) {
  std::string text = page.title + "\n" + page.id + "\n";
  write_json_text(page.frontmatter, text);
  return text;
}

std::string hit_match_text(const SearchHit& hit) {
  return hit.page_title + "\n" + hit.block.page_id + "\n" + hit.block.id + "\n" + hit.block.content;
}

}  // namespace wiki
