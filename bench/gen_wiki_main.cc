// gen_wiki DIR PAGES [SEED]: writes a synthetic wiki into DIR.
#include <cstdio>
#include <cstdlib>

#include "synthetic_wiki.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gen_wiki DIR PAGES [SEED]\n");
    return 2;
  }
  const int pages = std::atoi(argv[2]);
  const uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 1;
  const auto stats = wiki::bench::write_synthetic_wiki(argv[1], pages, seed);
  std::printf("%llu pages, %llu bytes\n", static_cast<unsigned long long>(stats.pages),
              static_cast<unsigned long long>(stats.bytes));
  return 0;
}
