// The renames a benchmark times: one page renamed away and back, so that
// every round starts from the same wiki.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench_checks.h"
#include "wiki_engine/edit/page_rename.h"
#include "wiki_engine/records/edit_results.h"

namespace wiki::bench {

struct RenameRounds {
  std::vector<double> seconds;  // one per rename, in the order they ran
  uint64_t links = 0;           // the links the last rename rewrote
};

// The name no page of a synthetic wiki uses, that the renames go to.
inline constexpr char kRenamedPage[] = "pages/Renamed Topic.md";

// Renames `page` to kRenamedPage and back, `rounds` renames in all
// (an odd count leaves the page renamed).
inline RenameRounds rename_back_and_forth(const WikiIndex& index, const std::string& page,
                                          int rounds) {
  RenameRounds result;
  std::string from = page;
  std::string to = kRenamedPage;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const RenamePageResult renamed = checked(rename_page(index, from, to), "rename");
    result.seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    result.links = renamed.rewritten_refs;
    std::swap(from, to);
  }
  return result;
}

}  // namespace wiki::bench
