// gen_wiki DIR PAGES [SEED] [LONG_PAGE_BLOCKS]: writes a synthetic wiki into
// DIR, and with LONG_PAGE_BLOCKS also one long page of that many blocks.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "synthetic_wiki.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gen_wiki DIR PAGES [SEED]\n");
    return 2;
  }
  const int pages = std::atoi(argv[2]);
  const uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 1;
  const auto stats = wiki::bench::write_synthetic_wiki(argv[1], pages, seed);
  if (argc > 4) {
    std::ofstream out(std::filesystem::path(argv[1]) / wiki::bench::kLongPageId, std::ios::binary);
    out << wiki::bench::synthetic_long_page_text(std::atoi(argv[4]), pages, seed);
  }
  std::printf("%llu pages, %llu bytes\n", static_cast<unsigned long long>(stats.pages),
              static_cast<unsigned long long>(stats.bytes));
  return 0;
}
