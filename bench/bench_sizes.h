// The wiki sizes a bench runs and the scratch folder it runs them in, the
// same for every bench: the sizes given on the command line, else the
// bench's own, with 100,000 pages added under BENCH_LARGE=1 where the
// bench goes that far.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace wiki::bench {

enum class LargeWiki { kNever, kWhenAsked };

std::vector<int> bench_sizes(int argc, char** argv, std::vector<int> defaults,
                             LargeWiki large = LargeWiki::kNever);

// Calls `run(base, pages)` for each size with one temporary folder named
// after the bench, removed afterwards.
void run_sizes(const char* bench_name, const std::vector<int>& sizes,
               const std::function<void(const std::filesystem::path&, int)>& run);

}  // namespace wiki::bench
