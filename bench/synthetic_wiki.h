// Writes a synthetic wiki for benchmarks: `pages` Markdown pages spread over
// the five page folders, each of about ten blocks (headings, paragraphs,
// nested lists, a table, a code block, properties) and about twenty
// references (page links, block references, embeds, tags). Deterministic for
// a given seed.
#pragma once

#include <cstdint>
#include <string>

namespace wiki::bench {

struct SyntheticWikiStats {
  uint64_t pages = 0;
  uint64_t bytes = 0;
};

SyntheticWikiStats write_synthetic_wiki(const std::string& root, int pages, uint32_t seed = 1);

// The text of page `index` of a synthetic wiki of `pages` pages.
std::string synthetic_page_text(int index, int pages, uint32_t seed = 1);

// The page id (relative path) of page `index`.
std::string synthetic_page_id(int index);

}  // namespace wiki::bench
