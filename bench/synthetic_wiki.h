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

// How densely the pages link: about twenty references a page, or one
// page link in about 190 pages and no other reference, as in a wiki of
// plain notes.
enum class Linking { kDense, kSparse };

SyntheticWikiStats write_synthetic_wiki(const std::string& root, int pages, uint32_t seed = 1,
                                        Linking linking = Linking::kDense);

// The text of page `index` of a synthetic wiki of `pages` pages.
std::string synthetic_page_text(int index, int pages, uint32_t seed = 1,
                                Linking linking = Linking::kDense);

// The page id (relative path) of page `index`.
std::string synthetic_page_id(int index);

// The id and text of one long page of `blocks` anchored top-level blocks
// (headings, paragraphs, list items, quotes in turn) whose links point into a
// synthetic wiki of `pages` pages. Its anchors are its own.
extern const char* const kLongPageId;
std::string synthetic_long_page_text(int blocks, int pages, uint32_t seed = 1);

}  // namespace wiki::bench
