/*
 * Picks the wiki sizes to measure, then runs the bench once per size in a single temporary folder
 * that all the sizes share.
 */
#include "bench_sizes.h"

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace wiki::bench {

std::vector<int> bench_sizes(int argc, char** argv, std::vector<int> defaults, LargeWiki large) {
  // Arguments replace the defaults outright, so BENCH_LARGE has no say once one is given.
  if (argc > 1) {
    std::vector<int> given;
    for (int i = 1; i < argc; ++i) given.push_back(std::atoi(argv[i]));
    return given;
  }
  const char* asked = std::getenv("BENCH_LARGE");
  if (large == LargeWiki::kWhenAsked && asked != nullptr && std::strcmp(asked, "1") == 0) {
    defaults.push_back(100000);
  }
  return defaults;
}

void run_sizes(const char* bench_name, const std::vector<int>& sizes,
               const std::function<void(const std::filesystem::path&, int)>& run) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(bench_name) + "-XXXXXX")).string();
  // mkdtemp writes the final name over the six X's, so it needs a buffer it may change.
  const std::filesystem::path base = mkdtemp(pattern.data());
  for (int pages : sizes) run(base, pages);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace wiki::bench
