// Writes a synthetic wiki of Chinese and Japanese pages for benchmarks:
// `pages` pages over the five page folders, about ten blocks each, half in
// Chinese and half in Japanese, their sentences written without spaces as
// those languages are, with a Latin word now and then. Deterministic for a
// given seed.
#pragma once

#include <string>
#include <vector>

#include "synthetic_wiki.h"

namespace wiki::bench {

SyntheticWikiStats write_cjk_wiki(const std::string& root, int pages, uint32_t seed = 1);

// The words the sentences are made of: Chinese, then Japanese, each of one
// to six characters.
const std::vector<std::string>& cjk_words();

}  // namespace wiki::bench
